#!/usr/bin/env bash
# Builds PvPGN's bnetd and bnpass from the vendored tarball once, and prints the folder that
# holds what a run needs: bin/bnetd, bin/bnpass and conf/ (the configured templates and i18n/).
# The folder is named after the tarball's SHA-256, so a new tarball gets a new build and a warm
# run only checks. tests/CMakeLists.txt computes the same folder at configure time.
#   tools/pvpgn/build.sh     (VORN_PVPGN_CACHE overrides ${XDG_CACHE_HOME:-~/.cache}/vorn/pvpgn)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
tarball=$root/tests/peers/pvpgn/pvpgn-server-1.99.7.2.1-9e62b22.tar.gz
sha=$(sha256sum "$tarball" | cut -d' ' -f1)
cache=${VORN_PVPGN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vorn/pvpgn}
dest=$cache/$sha

complete() { [ -x "$1/bin/bnetd" ] && [ -x "$1/bin/bnpass" ] && [ -f "$1/conf/bnetd.conf" ]; }

if complete "$dest"; then
  echo "$dest"
  exit 0
fi

mkdir -p "$cache"
# Built beside the cache entry and renamed into place whole: a killed build leaves only this
# temporary folder (removed by the trap, or ignored by the check above), never a half entry.
work=$(mktemp -d "$cache/.build.XXXXXX")
trap 'rm -rf "$work"' EXIT
log=$work/build.log
echo "build.sh: building PvPGN's bnetd and bnpass once (log in $log while it runs)" >&2

fail() {
  tail -n 40 "$log" >&2
  echo "build.sh: the PvPGN build failed" >&2
  exit 1
}

tar xzf "$tarball" -C "$work"
src=$work/pvpgn-server
# The install prefix only shapes the paths written into the templates; nothing is installed
# (the tarball leaves out the client programs that the install step expects).
cmake -S "$src" -B "$work/B" -DWITH_D2CS=OFF -DWITH_D2DBS=OFF -DWITH_LUA=OFF \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr/local >"$log" 2>&1 || fail
cmake --build "$work/B" -j "$(nproc)" --target bnetd bnpass >>"$log" 2>&1 || fail

out=$work/out
mkdir -p "$out/bin" "$out/conf"
cp "$work/B/src/bnetd/bnetd" "$work/B/src/bnpass/bnpass" "$out/bin/"
find "$work/B/conf" -maxdepth 1 -type f \( -name '*.conf' -o -name '*.plain' -o -name '*.txt' \
  -o -name '*.json' \) -exec cp {} "$out/conf/" \;
cp -R "$src/conf/i18n" "$out/conf/i18n"
rm -f "$out/conf/i18n/CMakeLists.txt"
cp "$src/LICENSE" "$out/LICENSE"
echo "$sha" >"$out/SHA256"

# Another build may have finished first; its entry is as good as ours.
if ! mv -T "$out" "$dest" 2>/dev/null && ! complete "$dest"; then
  echo "build.sh: could not move the build to $dest" >&2
  exit 1
fi
echo "$dest"
