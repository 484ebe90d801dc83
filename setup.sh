#!/usr/bin/env bash
# Installs what Vorn needs from Debian's packages, builds it, then runs it or its tests.
#   ./setup.sh run    build and start Vorn, with its Vorn.ini and history beside the executable
#   ./setup.sh demo   build and start Vorn against the local gateway simulator, with a demo
#                     roster in a folder of its own that goes at the end (nothing leaves this
#                     machine)
#   ./setup.sh demo --pvpgn   the same against a real PvPGN server on a loopback address, with
#                     scripted users on it (tools/pvpgn/run-demo.sh)
#   ./setup.sh test   build and run the whole test suite (it builds the PvPGN server the
#                     integration tests run once, into a cache: tools/pvpgn/build.sh)
#   ./setup.sh bench  build and run the benchmarks, printing their table (bench/run.sh)
# Extra arguments after "test" go to ctest, after "bench" to bench/run.sh (which measures).
set -euo pipefail
cd "$(dirname "$0")"

mode=${1:-run}
shift || true

packages=(cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-multimedia-dev qt6-svg-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev)
# CI's later stages (.ci/run): the fuzz targets need clang and its libFuzzer; ccache shortens
# the four builds; clang-format and clang-tidy check the sources.
if [ "${VORN_CI:-}" = 1 ]; then
  packages+=(clang libclang-rt-14-dev ccache clang-format clang-tidy)
  # The Debian package's stage: CPack's dependency scan.
  packages+=(dpkg-dev)
fi
# The real PvPGN server the tests and the PvPGN demo run (tools/pvpgn/build.sh).
if [ "$mode" = test ] || [ "$mode" = demo ]; then
  packages+=(make zlib1g-dev)
  # The desktop tests' display of their own, its window manager, and the keyboard and window
  # queries of the tests that drive the real program there (tests/desktop).
  packages+=(xvfb openbox x11-utils xdotool dbus-daemon)
  # The desktop notices' tests: a real notification service on a private session bus.
  packages+=(dunst)
  # The installed layout's check (tests/install): the desktop file's and AppStream's validators.
  packages+=(desktop-file-utils appstream)
fi
# The tests of the desktop session's start-up entry: GLib's launcher that starts what the entry
# names (its validator is above).
if [ "$mode" = test ]; then
  packages+=(libglib2.0-bin)
fi
# The whole-process measures and the peers the benchmarks are compared with.
if [ "$mode" = bench ]; then
  packages+=(time hyperfine linux-perf unrtf libreoffice-writer-nogui bsdextrautils)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build=${VORN_BUILD_DIR:-build}
jobs=$(nproc)
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${VORN_CMAKE_ARGS:-}
fi
cmake --build "$build" -j "$jobs"

case "$mode" in
  run)
    # From here, the folder the notification sounds are looked up in (sounds/).
    exec "$build/vorn" "$@" ;;
  demo)
    if [ "${1:-}" = --pvpgn ]; then
      shift
      VORN_BUILD_DIR="$build" exec tools/pvpgn/run-demo.sh "$@"
    fi
    VORN_BUILD_DIR="$build" exec tools/gateway-sim/run-demo.sh "$@" ;;
  test)
    tools/pvpgn/build.sh >/dev/null
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@" ;;
  bench)
    exec bench/run.sh "$build" "$@" ;;
  *)
    echo "usage: $0 run|demo|test|bench" >&2; exit 2 ;;
esac
