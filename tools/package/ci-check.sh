#!/usr/bin/env bash
# CI's package stage: makes the Debian package from a built tree, checks its fields, unpacks it
# into a fresh folder and checks the files there as an install would lay them out (with
# --version of the unpacked program), then asks apt whether it could install it here with
# everything it depends on.
#   tools/package/ci-check.sh [BUILD_DIR]   (default build; prints the package's path last)
# Needs dpkg-dev (dpkg-shlibdeps), desktop-file-utils and appstream.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build}")
out=$build/package
rm -rf "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out.log" 2>&1 || { cat "$out.log" >&2; exit 1; }
mapfile -t debs < <(find "$out" -maxdepth 1 -name 'vorn_*.deb')
if ((${#debs[@]} != 1)); then
  echo "ci-check: expected one vorn_*.deb in $out, found ${#debs[@]}" >&2
  exit 1
fi
deb=${debs[0]}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")

failures=0
field() { dpkg-deb -f "$deb" "$1"; }
expect() {
  local name=$1 pattern=$2
  [[ "$(field "$name")" =~ $pattern ]] || { echo "ci-check: $name is '$(field "$name")'" >&2; failures=$((failures + 1)); }
}
expect Package '^vorn$'
expect Version "^$version"
expect Section '^net$'
expect Maintainer '.+ <.+@.+>'
expect Description '.+'
# From the libraries' scan, and the platform plugins no scan can see.
expect Depends 'libqt6widgets6'
expect Depends 'libqt6multimedia6'
expect Depends 'qt6-qpa-plugins'
dpkg-deb -I "$deb" | sed -n '/Package:/,$p'

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
tools/package/check-layout.sh "$root/usr" "$version" || failures=$((failures + 1))

# Every dependency must be one apt knows and can satisfy here.
if ! apt-get install --dry-run -qq "$deb" >"$out/apt-dry-run.log" 2>&1; then
  cat "$out/apt-dry-run.log" >&2
  echo "ci-check: apt cannot install $deb" >&2
  failures=$((failures + 1))
fi

if ((failures)); then
  echo "ci-check: $failures problem(s) with $deb" >&2
  exit 1
fi
echo "ci-check: OK"
echo "$deb"
