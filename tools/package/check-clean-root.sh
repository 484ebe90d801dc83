#!/usr/bin/env bash
# Shows the Debian package on a clean Debian 12: a minimal bookworm root (debootstrap
# --variant=minbase, kept as a tarball in ~/.cache/vorn/ after the first run), the package
# installed there with apt as a user would, then the program started as a plain user from the
# installed desktop file's Exec line under Xvfb inside the root: once with --version, once for
# real, with a screenshot of its first screen and the list of the files it made in the home
# folder. Not part of CI: it needs root (chroot, mounts) and the Debian mirror.
#   sudo tools/package/check-clean-root.sh [PACKAGE.deb] [SCREENSHOT.png]
# Default package: build/package/vorn_*.deb (tools/package/ci-check.sh makes it); default
# screenshot: docs/screenshots/clean-root-start.png. Display :120 inside the root
# (VORN_CLEAN_ROOT_DISPLAY).
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$PWD
if [ "$(id -u)" -ne 0 ]; then
  echo "check-clean-root: needs root (debootstrap, chroot and mounts)" >&2
  exit 1
fi
deb=${1:-}
if [ -z "$deb" ]; then
  deb=$(find build/package -maxdepth 1 -name 'vorn_*.deb' 2>/dev/null | head -n 1)
fi
if [ -z "$deb" ] || [ ! -f "$deb" ]; then
  echo "check-clean-root: no package; make one with tools/package/ci-check.sh build" >&2
  exit 1
fi
deb=$(realpath "$deb")
shot=$(realpath -m "${2:-docs/screenshots/clean-root-start.png}")
display=${VORN_CLEAN_ROOT_DISPLAY:-120}
mirror=${VORN_DEBIAN_MIRROR:-http://deb.debian.org/debian}
cache=${XDG_CACHE_HOME:-$HOME/.cache}/vorn
tarball=$cache/bookworm-minbase.tar.gz

step() { printf '\n=== %s\n' "$*"; }

if [ ! -f "$tarball" ]; then
  step "making the minimal bookworm root (once; cached in $tarball)"
  command -v debootstrap >/dev/null || { echo "check-clean-root: apt-get install debootstrap" >&2; exit 1; }
  fresh=$(mktemp -d)
  debootstrap --variant=minbase bookworm "$fresh/root" "$mirror" >"$fresh/debootstrap.log" 2>&1 ||
    { tail -n 20 "$fresh/debootstrap.log" >&2; rm -rf "$fresh"; exit 1; }
  mkdir -p "$cache"
  tar -C "$fresh/root" -czf "$tarball.part" . && mv "$tarball.part" "$tarball"
  rm -rf "$fresh"
fi

work=$(mktemp -d)
root=$work/root
mounted=()
xvfb_pid=
wm_pid=
vorn_pid=
cleanup() {
  for pid in $vorn_pid $wm_pid $xvfb_pid; do kill "$pid" 2>/dev/null || true; done
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }
# Replaces the calling shell, so that a background one's $! is the program itself.
as_user() {
  exec chroot --userspec=1000:1000 "$root" /usr/bin/env -i PATH=/usr/bin:/bin LANG=C.UTF-8 \
    HOME=/home/user USER=user XDG_RUNTIME_DIR=/run/user/1000 DISPLAY=":$display" "$@"
}

step "a fresh root from $(basename "$tarball")"
mkdir -p "$root"
tar -C "$root" -xzf "$tarball"
for m in proc dev dev/pts sys; do
  mkdir -p "$root/$m"
  case $m in
    proc) mount -t proc proc "$root/proc" ;;
    sys) mount -t sysfs sys "$root/sys" ;;
    *) mount --bind "/$m" "$root/$m" ;;
  esac
  mounted+=("$root/$m")
done
cp /etc/resolv.conf "$root/etc/resolv.conf"
# No service of a package starts inside the root.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod +x "$root/usr/sbin/policy-rc.d"
cat >"$root/etc/apt/sources.list" <<SOURCES
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb http://deb.debian.org/debian-security bookworm-security main
SOURCES
echo "packages in the root before: $(in_root dpkg-query -W -f='.\n' | wc -l)"

step "apt-get install ./$(basename "$deb")"
cp "$deb" "$root/tmp/"
in_root apt-get update -qq
DEBIAN_FRONTEND=noninteractive in_root apt-get install -y -q --no-install-recommends \
  "./tmp/$(basename "$deb")" >"$work/apt.log" 2>&1 || { tail -n 30 "$work/apt.log" >&2; exit 1; }
grep -E '^[0-9]+ upgraded' "$work/apt.log" || true
echo "packages in the root after: $(in_root dpkg-query -W -f='.\n' | wc -l)"
in_root dpkg -L vorn | grep -E '/(bin|applications|metainfo|apps|vorn)/' | sort

step "the display inside the root: Xvfb and openbox"
DEBIAN_FRONTEND=noninteractive in_root apt-get install -y -q --no-install-recommends xvfb xauth openbox \
  >"$work/apt-x.log" 2>&1 || { tail -n 30 "$work/apt-x.log" >&2; exit 1; }
in_root useradd --create-home --uid 1000 user
mkdir -p "$root/run/user/1000" "$root/tmp/fb"
chroot "$root" chown user:user /run/user/1000
chmod 700 "$root/run/user/1000"
# The screen is also written as an XWD file, read from outside for the screenshot.
chroot "$root" /usr/bin/Xvfb ":$display" -screen 0 900x650x24 -nolisten tcp -fbdir /tmp/fb \
  >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -S "$root/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
[ -S "$root/tmp/.X11-unix/X$display" ] || { cat "$work/xvfb.log" >&2; exit 1; }
as_user openbox >/dev/null 2>&1 &
wm_pid=$!

desktop=$root/usr/share/applications/org.vorn.Vorn.desktop
exec_line=$(sed -n 's/^Exec=//p' "$desktop" | head -n 1)
# The field codes (%f, %U, ...) stand for files and addresses; none are given here.
read -r -a command <<<"$(echo "$exec_line" | sed 's/%[a-zA-Z]//g')"
echo "Exec=$exec_line"

step "${command[*]} --version"
(as_user "${command[@]}" --version)

step "${command[*]}: a real start, as a plain user"
touch "$work/before"
as_user "${command[@]}" >"$work/vorn.log" 2>&1 &
vorn_pid=$!
# Up when its lock is held; then the first run's welcome is painted.
for _ in $(seq 200); do
  [ -n "$(find "$root/run/user/1000" -maxdepth 1 -name 'VORN*.lock' 2>/dev/null)" ] && break
  kill -0 "$vorn_pid" 2>/dev/null || break
  sleep 0.1
done
sleep 3
if kill -0 "$vorn_pid" 2>/dev/null; then echo "running (pid $vorn_pid)"; else echo "it ended: $(cat "$work/vorn.log")"; fi
mkdir -p "$(dirname "$shot")"
if command -v convert >/dev/null; then
  convert "xwd:$root/tmp/fb/Xvfb_screen0" -trim +repage "$shot" && echo "screenshot: $shot"
else
  cp "$root/tmp/fb/Xvfb_screen0" "${shot%.png}.xwd" && echo "screenshot (XWD): ${shot%.png}.xwd"
fi
# Ended as a desktop session's end would end it: it saves what it keeps. A message box at the
# save holds it; what it shows is kept, and then it is killed.
kill -TERM "$vorn_pid" 2>/dev/null || true
for _ in $(seq 150); do kill -0 "$vorn_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$vorn_pid" 2>/dev/null; then
  exit_shot=${shot%.png}-exit.png
  convert "xwd:$root/tmp/fb/Xvfb_screen0" -trim +repage "$exit_shot" 2>/dev/null &&
    echo "still running 15 s after SIGTERM; the screen then: $exit_shot"
  kill -KILL "$vorn_pid" 2>/dev/null || true
fi
code=0
wait "$vorn_pid" 2>/dev/null || code=$?
vorn_pid=
echo "exit code $code"
echo "what it wrote to its error output:"
sed 's/^/  /' "$work/vorn.log"

step "files it made in the home folder"
# The window manager's own log left out.
(cd "$root/home/user" && find . -newer "$work/before" -mindepth 1 -not -path './.cache/openbox*' \
  -not -path ./.cache -printf '%y %s %P\n' | sort -k3)
step "files it made anywhere else in the root (outside /proc, /sys, /dev, /run, /tmp)"
(cd "$root" && find . -xdev -newer "$work/before" -type f \
  -not -path './proc/*' -not -path './sys/*' -not -path './dev/*' -not -path './run/*' \
  -not -path './tmp/*' -not -path './home/*' -printf '%P\n' | sort)
