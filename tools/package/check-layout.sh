#!/usr/bin/env bash
# Checks an installed Vorn under PREFIX (the folder that holds bin/ and share/, e.g. a staging
# folder's usr/): every file is where a desktop looks for it and nothing else is there, the
# desktop and AppStream files pass their validators, the icons have their sizes, and the
# installed program answers --version with VERSION without a display.
#   tools/package/check-layout.sh PREFIX VERSION
# Needs desktop-file-utils and appstream. Prints what is wrong and exits 1, or says OK.
set -euo pipefail
prefix=${1:?usage: check-layout.sh PREFIX VERSION}
version=${2:?usage: check-layout.sh PREFIX VERSION}
id=org.vorn.Vorn
failures=0
fail() {
  echo "check-layout: $*" >&2
  failures=$((failures + 1))
}

cd "$prefix"
# The module's folder is lib/vorn, or lib/<multiarch>/vorn for a prefix of /usr at configure.
module=$(find lib -path '*/vorn/vorn_sound.so' -type f 2>/dev/null | head -n 1)
[ -n "$module" ] || fail "no sound module under lib/*/vorn/"
expected=$(
  {
    echo bin/vorn
    [ -z "$module" ] || echo "$module"
    echo share/applications/$id.desktop
    echo share/metainfo/$id.metainfo.xml
    for side in 16 32 48 128; do echo "share/icons/hicolor/${side}x$side/apps/vorn.png"; done
    echo share/icons/hicolor/scalable/apps/vorn.svg
    echo share/vorn/sounds/message.wav
    echo share/vorn/sounds/online.wav
  } | LC_ALL=C sort
)
actual=$(find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort)
if [ "$expected" != "$actual" ]; then
  fail "the installed files differ from the expected ones (< expected, > installed):"
  diff <(echo "$expected") <(echo "$actual") | grep '^[<>]' >&2 || true
fi
[ -x bin/vorn ] || fail "bin/vorn is not executable"

desktop=share/applications/$id.desktop
if [ -f "$desktop" ]; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
  entry() { sed -n "s/^$1=//p" "$desktop" | head -n 1; }
  [ "$(entry Name)" = Vorn ] || fail "Name is '$(entry Name)'"
  [ -n "$(entry Comment)" ] || fail "no Comment"
  [ "$(entry Categories)" = "Network;Chat;InstantMessaging;" ] || fail "Categories is '$(entry Categories)'"
  exec_command=$(entry Exec | awk '{print $1}')
  [ "$exec_command" = vorn ] || [ "$exec_command" = "$(pwd)/bin/vorn" ] ||
    fail "Exec runs '$exec_command', not the installed bin/vorn"
  [ -f "share/icons/hicolor/scalable/apps/$(entry Icon).svg" ] ||
    fail "Icon '$(entry Icon)' is not in the icon theme"
fi

metainfo=share/metainfo/$id.metainfo.xml
if [ -f "$metainfo" ]; then
  appstreamcli validate --no-net --explain "$metainfo" >/tmp/vorn-appstream.$$ 2>&1 ||
    { cat /tmp/vorn-appstream.$$ >&2; fail "appstreamcli validate rejects $metainfo"; }
  rm -f /tmp/vorn-appstream.$$
  grep -q "<id>$id</id>" "$metainfo" || fail "the component id is not $id"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the launchable is not $id.desktop"
  grep -q "<release version=\"$version\"" "$metainfo" || fail "no release entry for $version"
fi

# A PNG's width and height are the big-endian words at bytes 16 and 20.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{printf "%dx%d", $3*256+$4, $7*256+$8}'; }
for side in 16 32 48 128; do
  png=share/icons/hicolor/${side}x$side/apps/vorn.png
  [ -f "$png" ] || continue
  if [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" != 89504e470d0a1a0a ]; then
    fail "$png is no PNG"
    continue
  fi
  [ "$(png_size "$png")" = "${side}x$side" ] || fail "$png is $(png_size "$png")"
done
svg=share/icons/hicolor/scalable/apps/vorn.svg
if [ -f "$svg" ]; then
  grep -q '<svg' "$svg" || fail "$svg is no SVG"
  ! grep -q '<image' "$svg" || fail "$svg holds pixels, not shapes"
fi

# No display, an X11 platform that would fail to open one, and homes that must stay empty.
if [ -x bin/vorn ]; then
  scratch=$(mktemp -d)
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb HOME="$scratch" \
    XDG_CONFIG_HOME="$scratch" XDG_DATA_HOME="$scratch" XDG_RUNTIME_DIR="$scratch" \
    VORN_HOME="$scratch" bin/vorn --version 2>&1) || fail "bin/vorn --version failed: $out"
  [ "$out" = "Vorn $version" ] || fail "bin/vorn --version says '$out'"
  [ -z "$(ls -A "$scratch")" ] || fail "bin/vorn --version made files: $(ls -A "$scratch")"
  rm -rf "$scratch"
fi

if ((failures)); then
  echo "check-layout: $failures problem(s) in $prefix" >&2
  exit 1
fi
echo "check-layout: OK ($prefix)"
