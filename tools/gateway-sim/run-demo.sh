#!/usr/bin/env bash
# Starts the gateway simulator on 127.0.0.1:6112 and Vorn against it, with a fresh copy of the
# demo configuration as Vorn's home. Build first (./setup.sh test, or cmake --build build).
#   tools/gateway-sim/run-demo.sh [gateway-sim options, e.g. --verbose --change-interval 10]
# The simulator stops when Vorn ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${VORN_BUILD_DIR:-$root/build}
case "$build" in /*) ;; *) build=$root/$build ;; esac
sim=$build/tools/gateway-sim/gateway-sim
vorn=$build/vorn
password=$build/tools/vorn-password/vorn-password
for program in "$sim" "$vorn" "$password"; do
  if [ ! -x "$program" ]; then
    echo "run-demo: $program is not built" >&2
    exit 1
  fi
done

home=$(mktemp -d "${TMPDIR:-/tmp}/vorn-demo.XXXXXX")
cp -R "$root/tools/gateway-sim/demo/." "$home/"
# The demo account's password, stored as the settings dialog would (the key is the build's).
"$password" "$home/Vorn.ini" demo

"$sim" "$@" &
sim_pid=$!
cleanup() {
  kill "$sim_pid" 2>/dev/null || true
  wait "$sim_pid" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT

# Vorn always connects to port 6112: wait until the simulator answers there.
for _ in $(seq 50); do
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    echo "run-demo: the simulator did not start (is port 6112 taken?)" >&2
    exit 1
  fi
  if (exec 3<>/dev/tcp/127.0.0.1/6112) 2>/dev/null; then
    break
  fi
  sleep 0.1
done

echo "run-demo: Vorn's home is $home" >&2
VORN_HOME="$home" "$vorn"
