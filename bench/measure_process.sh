#!/usr/bin/env bash
# Whole-process measures of Vorn against the smallest Qt Widgets program that shows a window:
#   4a start-up until the main window is shown, with 1,000 names in the roster
#   4b resident memory once the window is shown and the program is idle
#   4c/4d the same two against the minimal program showing one line of text (for context: a
#         window with text reads the system's fonts, which the bare window never does)
#   5a CPU time of one minute logged in and idle (after the login's poll pass)
#   5b CPU time of one minute after the gateway has closed the connection
# Usage: bench/measure_process.sh BUILD_DIR   (targets: vorn minimal_window gateway-sim)
# VORN_BENCH_IDLE_SECONDS shortens the idle windows of 5a/5b for a quick check (60 by default);
# VORN_BENCH_RUNS sets the start-up and memory runs per program (10 by default, at least 5).
# ROW lines go to stdout, everything else to stderr. Both programs run on the offscreen platform.
# Every gateway here is a local simulator on a loopback address of this run's own, so that other
# simulators on 127.0.0.1:6112 (Vorn always uses port 6112) are left alone.
set -euo pipefail
# row, median, cpu_ticks, threads_cpu
source "$(dirname "$0")/support/process.sh"

build=${1:?usage: measure_process.sh BUILD_DIR}
build=$(cd "$build" && pwd)
vorn=$build/vorn
minimal=$build/bench/minimal_window
sim=$build/tools/gateway-sim/gateway-sim
for program in "$vorn" "$minimal" "$sim"; do
  if [ ! -x "$program" ]; then
    echo "measure_process: $program is not built" >&2
    exit 1
  fi
done
idle_seconds=${VORN_BENCH_IDLE_SECONDS:-60}
runs=${VORN_BENCH_RUNS:-10}
((runs >= 5)) || runs=5

export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY VORN_QUIT_WHEN_SHOWN
work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-bench-process.XXXXXX")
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
log() { echo "measure_process: $*" >&2; }

# Loopback addresses of this run: 127.66.X.1 and up, X from the script's process id.
net="127.66.$(($$ % 250 + 1))"

# A home of its own for one Vorn: Vorn.ini with the gateway and the roster, and a runtime folder
# for the single-instance lock, so that instances of this run and of others do not meet.
make_home() { # dir gateway names-file
  local dir=$1 gateway=$2 names=$3
  rm -rf "$dir"
  mkdir -p "$dir/home" "$dir/run"
  chmod 700 "$dir/run"
  {
    printf '[Settings]\nGateway=%s\nAnonymous=1\nSounds=0\nForce=0\nMinimize=0\n\n[Users]\n' "$gateway"
    printf 'Count=%s\n' "$(wc -l <"$names")"
    awk '{ printf "%d=%s\n", NR - 1, $0 }' "$names"
  } >"$dir/home/Vorn.ini"
}

started= # the process id of the last simulator started
start_sim() { # address log-file [options]: returns once the simulator listens
  local address=$1 logfile=$2
  shift 2
  "$sim" --address "$address" --change-interval 0 --verbose "$@" >/dev/null 2>"$logfile" &
  local pid=$!
  pids+=("$pid")
  started=$pid
  for _ in $(seq 100); do
    if grep -q 'listening on' "$logfile" 2>/dev/null; then
      return 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
      break
    fi
    sleep 0.05
  done
  log "the simulator on $address did not start:"
  cat "$logfile" >&2
  return 1
}

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
hwm_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }

hz=$(getconf CLK_TCK)

# --- Measures 4a and 4b: start-up and idle memory, 1,000 names, the simulator answering -------
awk 'BEGIN {
  split("Player grubby Sky Moon Ice Anderson ToD Nightmare Cool Kelly Luck", stem, " ")
  split(" @northrend @azeroth .[4K] [BN] -x", tail, " ")
  for (i = 0; i < 1000; i++) printf "%s%03d%s\n", stem[i % 11 + 1], i, tail[i % 6 + 1]
}' >"$work/names1000"
sim4_log=$work/sim4.log
start_sim "$net.1" "$sim4_log" --users "$work/names1000"
sim4=$started
make_home "$work/start" "$net.1" "$work/names1000"
# The history folder is made by the first start; each measured start begins without it.
prepare="rm -rf $work/start/home/history"

export VORN_HOME=$work/start/home XDG_RUNTIME_DIR=$work/start/run
# A first run of each, with a time limit, catches a program that never shows its window.
for program in "$minimal" "$minimal --label" "$vorn"; do
  # shellcheck disable=SC2086 # the label baseline is the program with its option
  if ! VORN_QUIT_WHEN_SHOWN=1 timeout 30 $program >/dev/null 2>"$work/first.err" ||
    ! grep -q 'shown after' "$work/first.err"; then
    log "$program did not show its window:"
    cat "$work/first.err" >&2
    exit 1
  fi
done

start_ms_minimal= start_ms_label= start_ms_vorn=
if command -v hyperfine >/dev/null; then
  VORN_QUIT_WHEN_SHOWN=1 hyperfine -N --style basic --warmup 2 --runs "$runs" \
    --prepare "$prepare" --export-csv "$work/start.csv" \
    -n minimal "$minimal" -n label "$minimal --label" -n vorn "$vorn" >&2
  # Columns: command,mean,stddev,median,user,system,min,max (seconds).
  start_ms_minimal=$(awk -F, '$1 == "minimal" { printf "%.1f", $4 * 1000 }' "$work/start.csv")
  start_ms_label=$(awk -F, '$1 == "label" { printf "%.1f", $4 * 1000 }' "$work/start.csv")
  start_ms_vorn=$(awk -F, '$1 == "vorn" { printf "%.1f", $4 * 1000 }' "$work/start.csv")
else
  log "hyperfine is not installed; timing $runs runs of each in a loop"
  for name in minimal label vorn; do
    program=$minimal
    [ "$name" = label ] && program="$minimal --label"
    [ "$name" = vorn ] && program=$vorn
    : >"$work/start.$name"
    for ((i = 0; i < runs + 2; i++)); do
      eval "$prepare"
      begin=$EPOCHREALTIME
      VORN_QUIT_WHEN_SHOWN=1 $program >/dev/null 2>&1
      end=$EPOCHREALTIME
      ((i < 2)) || awk -v b="$begin" -v e="$end" 'BEGIN { printf "%.3f\n", (e - b) * 1000 }' >>"$work/start.$name"
    done
  done
  start_ms_minimal=$(median <"$work/start.minimal")
  start_ms_label=$(median <"$work/start.label")
  start_ms_vorn=$(median <"$work/start.vorn")
fi
log "start-up medians: minimal $start_ms_minimal ms, label $start_ms_label ms, vorn $start_ms_vorn ms"
ratio=$(awk -v b="$start_ms_minimal" -v v="$start_ms_vorn" 'BEGIN { printf "%.2f", v / b }')
met=$(awk -v r="$ratio" 'BEGIN { print (r <= 2 ? "met" : "MISSED") }')
row 4a "start-up until the main window is shown, 1,000 names, local gateway simulator (median of $runs)" \
  "minimal Qt window ${start_ms_minimal} ms" "${start_ms_vorn} ms" "${ratio}x" "<=2x" "$met"

# Idle memory: every run in a home of its own, all at once; read once the window has been shown
# and the start-up work is over.
settle=4
mem_pids=()
for ((i = 0; i < runs; i++)); do
  for name in minimal label vorn; do
    program=$minimal
    [ "$name" = label ] && program="$minimal --label"
    [ "$name" = vorn ] && program=$vorn
    dir=$work/mem.$name.$i
    make_home "$dir" "$net.1" "$work/names1000"
    VORN_HOME=$dir/home XDG_RUNTIME_DIR=$dir/run $program >/dev/null 2>"$dir/err" &
    mem_pids+=("$name:$!")
    pids+=("$!")
  done
done
sleep "$settle"
: >"$work/rss.minimal"
: >"$work/rss.label"
: >"$work/rss.vorn"
for entry in "${mem_pids[@]}"; do
  name=${entry%%:*}
  pid=${entry#*:}
  if ! kill -0 "$pid" 2>/dev/null; then
    log "a $name run ended before its memory was read"
    exit 1
  fi
  echo "$(rss_kb "$pid") $(hwm_kb "$pid")" >>"$work/rss.$name"
done
for entry in "${mem_pids[@]}"; do
  kill "${entry#*:}" 2>/dev/null || true
done
for entry in "${mem_pids[@]}"; do
  wait "${entry#*:}" 2>/dev/null || true
done
rss_minimal=$(cut -d' ' -f1 "$work/rss.minimal" | median)
rss_label=$(cut -d' ' -f1 "$work/rss.label" | median)
rss_vorn=$(cut -d' ' -f1 "$work/rss.vorn" | median)
log "idle VmRSS kB (VmRSS VmHWM per run): minimal $(tr '\n' ',' <"$work/rss.minimal") vorn $(tr '\n' ',' <"$work/rss.vorn")"
ratio=$(awk -v b="$rss_minimal" -v v="$rss_vorn" 'BEGIN { printf "%.2f", v / b }')
met=$(awk -v r="$ratio" 'BEGIN { print (r <= 1.5 ? "met" : "MISSED") }')
row 4b "resident memory ${settle} s after start, idle, 1,000 names (VmRSS, median of $runs)" \
  "minimal Qt window $(awk -v k="$rss_minimal" 'BEGIN { printf "%.1f MB", k / 1024 }')" \
  "$(awk -v k="$rss_vorn" 'BEGIN { printf "%.1f MB", k / 1024 }')" "${ratio}x" "<=1.5x" "$met"
ratio=$(awk -v b="$start_ms_label" -v v="$start_ms_vorn" 'BEGIN { printf "%.2f", v / b }')
row 4c "start-up as 4a, against a minimal window that shows one line of text (context)" \
  "minimal Qt window with a label ${start_ms_label} ms" "${start_ms_vorn} ms" "${ratio}x" "-" "context"
ratio=$(awk -v b="$rss_label" -v v="$rss_vorn" 'BEGIN { printf "%.2f", v / b }')
row 4d "resident memory as 4b, against a minimal window that shows one line of text (context)" \
  "minimal Qt window with a label $(awk -v k="$rss_label" 'BEGIN { printf "%.1f MB", k / 1024 }')" \
  "$(awk -v k="$rss_vorn" 'BEGIN { printf "%.1f MB", k / 1024 }')" "${ratio}x" "-" "context"
kill "$sim4" 2>/dev/null || true
wait "$sim4" 2>/dev/null || true

# --- Measures 5a and 5b: a minute logged in and idle, a minute after the gateway has gone ------
# Two Vorns at once, each with a simulator of its own and three watched users, and a minimal
# window as the baseline. Each minute starts once the login's poll pass has left (the next one
# is due 100 s after its last "/whois"), so both minutes are free of gateway traffic.
printf 'grubby@northrend\nMr.Anderson\nZer0.Cool\n' >"$work/names3"
declare -A vorn_pid sim_pid
for id in 5a 5b; do
  address=$net.2
  [ "$id" = 5b ] && address=$net.3
  start_sim "$address" "$work/sim$id.log"
  sim_pid[$id]=$started
  make_home "$work/idle$id" "$address" "$work/names3"
  VORN_HOME=$work/idle$id/home XDG_RUNTIME_DIR=$work/idle$id/run "$vorn" >/dev/null 2>"$work/idle$id/err" &
  vorn_pid[$id]=$!
  pids+=("$!")
done
make_home "$work/idlemin" "$net.2" "$work/names3"
XDG_RUNTIME_DIR=$work/idlemin/run "$minimal" >/dev/null 2>&1 &
minimal_pid=$!
pids+=("$minimal_pid")

# The pass has left when the simulator has echoed all three "/whois" lines; the pause after the
# third one (up to 8 s) ends with the control marker, which starts the poll timer.
for id in 5a 5b; do
  for ((t = 0; t < 600; t++)); do
    if [ "$(grep -c '<- /whois' "$work/sim$id.log" || true)" -ge 3 ]; then
      break
    fi
    sleep 0.1
  done
  if [ "$(grep -c '<- /whois' "$work/sim$id.log" || true)" -lt 3 ]; then
    log "the login's poll pass of $id did not reach the simulator:"
    cat "$work/sim$id.log" "$work/idle$id/err" >&2
    exit 1
  fi
done
sleep 9

kill "${sim_pid[5b]}"
wait "${sim_pid[5b]}" 2>/dev/null || true
log "5b's simulator stopped; both minutes start (${idle_seconds} s)"
declare -A before perf_pid
for id in 5a 5b; do
  before[$id]=$(cpu_ticks "${vorn_pid[$id]}")
done
before_min=$(cpu_ticks "$minimal_pid")
if command -v perf >/dev/null && perf stat -e task-clock -- true >/dev/null 2>&1; then
  for id in 5a 5b; do
    perf stat -x, -e task-clock,context-switches -p "${vorn_pid[$id]}" -o "$work/perf$id" -- sleep "$idle_seconds" &
    perf_pid[$id]=$!
  done
fi
sleep "$idle_seconds"
for id in 5a 5b; do
  if [ -n "${perf_pid[$id]:-}" ]; then
    wait "${perf_pid[$id]}" 2>/dev/null || true
  fi
done
min_cpu=$(awk -v a="$before_min" -v b="$(cpu_ticks "$minimal_pid")" -v hz="$hz" 'BEGIN { printf "%.2f", (b - a) / hz }')
for id in 5a 5b; do
  pid=${vorn_pid[$id]}
  if ! kill -0 "$pid" 2>/dev/null; then
    log "Vorn of $id ended during its minute:"
    cat "$work/idle$id/err" >&2
    exit 1
  fi
  cpu=$(awk -v a="${before[$id]}" -v b="$(cpu_ticks "$pid")" -v hz="$hz" -v s="$idle_seconds" \
    'BEGIN { printf "%.3f", (b - a) / hz * 60 / s }')
  perf_note=
  if [ -s "$work/perf$id" ]; then
    task_ms=$(awk -F, '$3 == "task-clock" { printf "%.1f", $1 * 60 / s }' s="$idle_seconds" "$work/perf$id")
    switches=$(awk -F, '$3 == "context-switches" { print $1 }' "$work/perf$id")
    perf_note=", perf task-clock ${task_ms} ms"
    log "$id: perf task-clock ${task_ms} ms per minute, ${switches} context switches in ${idle_seconds} s"
  fi
  log "$id: per thread (ticks since start): $(threads_cpu "$pid")"
  what="CPU time of a minute logged in and idle (simulator, 3 names, between poll passes)"
  [ "$id" = 5b ] && what="CPU time of the minute after the gateway closed the connection"
  [ "$idle_seconds" = 60 ] || what="$what (scaled from ${idle_seconds} s)"
  ratio=$(awk -v v="$cpu" 'BEGIN { printf "%.0f%% of budget", v / 0.1 * 100 }')
  met=$(awk -v v="$cpu" 'BEGIN { print (v < 0.1 ? "met" : "MISSED") }')
  row "$id" "$what" "minimal Qt window ${min_cpu} s" "${cpu} s${perf_note}" "$ratio" "<0.1 s" "$met"
done
