#!/usr/bin/env bash
# The connection's retries:
#   10a CPU time of the real vorn over a minute with "Force reconnect" on and nothing listening at
#      the gateway's address (a loopback address of this run's own with nothing on port 6112)
#   10b from the gateway closing a logged-in connection until the shown login state leaves
#      Online: bench/retry_latency.cpp (vorn_bench_retry) against the tests' loopback gateway
#      at the real timings, median of 5
# Usage: bench/measure_retry.sh BUILD_DIR   (targets: vorn vorn_bench_retry)
# VORN_BENCH_BEFORE=OLD_BUILD_DIR measures both against an older build too, for the baseline
# column: its vorn for 10a, and vorn_bench_retry built against its sources and libraries (in a
# temporary folder; bench/retry_before/) for 10b, five processes of one round each, since a drop
# there waits for the next poll pass. Without it 10b's baseline is the computed bound.
# VORN_BENCH_IDLE_SECONDS shortens 10a's minute for a quick check (60 by default).
# ROW lines go to stdout, everything else to stderr. Both programs run on the offscreen platform.
set -euo pipefail
# row, median, cpu_ticks, threads_cpu
source "$(dirname "$0")/support/process.sh"

build=${1:?usage: measure_retry.sh BUILD_DIR}
build=$(cd "$build" && pwd)
vorn=$build/vorn
driver=$build/bench/vorn_bench_retry
for program in "$vorn" "$driver"; do
  if [ ! -x "$program" ]; then
    echo "measure_retry: $program is not built" >&2
    exit 1
  fi
done
before=${VORN_BENCH_BEFORE:-}
if [ -n "$before" ]; then
  before=$(cd "$before" && pwd)
  if [ ! -x "$before/vorn" ]; then
    echo "measure_retry: $before/vorn is not built" >&2
    exit 1
  fi
fi
idle_seconds=${VORN_BENCH_IDLE_SECONDS:-60}
rounds=5
source_dir=$(cd "$(dirname "$0")/.." && pwd)

export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY VORN_QUIT_WHEN_SHOWN
work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-bench-retry.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
log() { echo "measure_retry: $*" >&2; }

hz=$(getconf CLK_TCK)

# Loopback addresses of this run: 127.67.X.1 and up, X from the script's process id (the
# process measures use 127.66.X.Y), each checked to have nothing on port 6112.
net="127.67.$(($$ % 250 + 1))"
for n in 1 2; do
  if ss -Htln "src $net.$n:6112" 2>/dev/null | grep -q .; then
    log "something listens on $net.$n:6112; 10a needs an address with nothing there"
    exit 1
  fi
done

# --- 10b's runs start first: they take minutes before, and run beside 10a's minute -------------
"$driver" "$rounds" >"$work/after.out" 2>"$work/after.err" &
after_driver=$!
pids+=("$after_driver")
before_drivers=()
if [ -n "$before" ]; then
  log "building vorn_bench_retry against $before"
  if cmake -S "$source_dir/bench/retry_before" -B "$work/before-build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_OTHER_BUILD="$before" >"$work/before-build.log" 2>&1 &&
    cmake --build "$work/before-build" >>"$work/before-build.log" 2>&1; then
    for ((i = 0; i < rounds; i++)); do
      "$work/before-build/vorn_bench_retry" 1 >"$work/before.$i.out" 2>"$work/before.$i.err" &
      before_drivers+=("$!")
      pids+=("$!")
    done
  else
    log "vorn_bench_retry does not build against $before; 10b's baseline is the computed bound:"
    cat "$work/before-build.log" >&2
  fi
fi

# --- 10a: a minute of retrying with nothing listening ----------------------------------------
make_home() { # dir gateway
  rm -rf "$1"
  mkdir -p "$1/home" "$1/run"
  chmod 700 "$1/run"
  printf '[Settings]\nGateway=%s\nForce=1\nAnonymous=1\nSounds=0\nMinimize=0\n' "$2" >"$1/home/Vorn.ini"
}
declare -A vorn_pid
runs=(after)
[ -n "$before" ] && runs+=(before)
for id in "${runs[@]}"; do
  program=$vorn address=$net.1
  [ "$id" = before ] && program=$before/vorn address=$net.2
  make_home "$work/force.$id" "$address"
  VORN_HOME=$work/force.$id/home XDG_RUNTIME_DIR=$work/force.$id/run "$program" >/dev/null \
    2>"$work/force.$id/err" &
  vorn_pid[$id]=$!
  pids+=("$!")
done
# Past the start-up: its own CPU is 4a's measure, not this one's.
sleep 3
declare -A ticks_before
for id in "${runs[@]}"; do
  ticks_before[$id]=$(cpu_ticks "${vorn_pid[$id]}")
done
log "10a: the minute starts (${idle_seconds} s)"
# perf's task-clock, where it may be read, resolves what the clock ticks of /proc cannot.
declare -A perf_pid
if command -v perf >/dev/null && perf stat -e task-clock -- true >/dev/null 2>&1; then
  for id in "${runs[@]}"; do
    perf stat -x, -e task-clock -p "${vorn_pid[$id]}" -o "$work/perf.$id" -- sleep "$idle_seconds" &
    perf_pid[$id]=$!
  done
fi
sleep "$idle_seconds"
for id in "${runs[@]}"; do
  if [ -n "${perf_pid[$id]:-}" ]; then
    wait "${perf_pid[$id]}" 2>/dev/null || true
  fi
done
declare -A cpu perf_note
for id in "${runs[@]}"; do
  pid=${vorn_pid[$id]}
  if ! kill -0 "$pid" 2>/dev/null; then
    log "the $id vorn ended during its minute:"
    cat "$work/force.$id/err" >&2
    exit 1
  fi
  cpu[$id]=$(awk -v a="${ticks_before[$id]}" -v b="$(cpu_ticks "$pid")" -v hz="$hz" -v s="$idle_seconds" \
    'BEGIN { printf "%.2f", (b - a) / hz * 60 / s }')
  perf_note[$id]=
  if [ -s "$work/perf.$id" ]; then
    perf_note[$id]=$(awk -F, -v s="$idle_seconds" '$3 == "task-clock" { printf ", perf task-clock %.1f ms", $1 * 60 / s }' "$work/perf.$id")
  fi
  log "10a $id: ${cpu[$id]} s of CPU${perf_note[$id]}; per thread (ticks since start): $(threads_cpu "$pid")"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
done
what="CPU time of a minute with Force on and nothing listening at the gateway's address (anonymous, no names)"
[ "$idle_seconds" = 60 ] || what="$what (scaled from ${idle_seconds} s)"
base="before: not measured (VORN_BENCH_BEFORE unset)" ratio=-
if [ -n "$before" ]; then
  base="before: ${cpu[before]} s"
  # Under one clock tick the ratio is a bound.
  ratio=$(awk -v b="${cpu[before]}" -v v="${cpu[after]}" -v tick="$(awk -v hz="$hz" -v s="$idle_seconds" 'BEGIN { print 60 / s / hz }')" \
    'BEGIN { if (v >= tick) printf "%.0fx less", b / v; else printf ">%.0fx less", b / tick }')
fi
met=$(awk -v v="${cpu[after]}" 'BEGIN { print (v < 1 ? "met" : "MISSED") }')
row 10a "$what" "$base" "${cpu[after]} s${perf_note[after]}" "$ratio" "<1 s" "$met"

# --- 10b: the drop shown ----------------------------------------------------------------------
if ! wait "$after_driver"; then
  log "vorn_bench_retry failed:"
  cat "$work/after.err" >&2
  exit 1
fi
log "10b after: $(tr '\n' ' ' <"$work/after.out")"
field() { sed -n "s/.*$1=\([^ ]*\).*/\1/p"; }
after_ms=$(field dropped_ms <"$work/after.out" | median)
after_reconnect=$(field reconnected_s <"$work/after.out" | median)
if ((${#before_drivers[@]})); then
  # A drop the old build never showed within the driver's guard counts as the slowest figure.
  unseen=0
  for ((i = 0; i < rounds; i++)); do
    if ! wait "${before_drivers[$i]}"; then
      if ! grep -q 'dropped_ms=inf' "$work/before.$i.out"; then
        log "vorn_bench_retry built against $before failed:"
        cat "$work/before.$i.err" >&2
        exit 1
      fi
      unseen=$((unseen + 1))
      log "10b before, run $((i + 1)):"
      cat "$work/before.$i.err" >&2
    fi
  done
  cat "$work"/before.*.out >"$work/before.out"
  log "10b before: $(tr '\n' ' ' <"$work/before.out")"
  before_ms=$(field dropped_ms <"$work/before.out" | median)
  base=$(awk -v m="$before_ms" -v u="$unseen" -v n="$rounds" 'BEGIN {
    printf "before: %.1f s (measured, median of %d: the response timer after the next poll pass", m / 1000, n
    if (u) printf "; %d of %d never shown", u, n
    printf ")" }')
else
  # Nothing noticed the drop until the next pass's first command went unanswered.
  before_ms=110000
  base="before: computed 110 s (poll interval 100 s + response timeout 10 s)"
fi
ratio=$(awk -v b="$before_ms" -v v="$after_ms" 'BEGIN { printf "%.0fx sooner", b / v }')
met=$(awk -v v="$after_ms" 'BEGIN { print (v < 1000 ? "met" : "MISSED") }')
row 10b "gateway closes a logged-in connection until the status leaves Online (loopback gateway, real timings, median of $rounds)" \
  "$base" "${after_ms} ms (reconnected ${after_reconnect} s after the drop)" "$ratio" "<1 s" "$met"
