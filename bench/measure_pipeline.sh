#!/usr/bin/env bash
# Receive pipeline end to end (rows 2a, 2b): the median of several runs of
# bench_receive_pipeline, each a flood of 200,000 gateway lines into the real main window.
# Row 2c: the longest window-thread stall for one whisper of 900 KB (one unbroken word) into a
# shown chat window, with the console shown, the median of as many runs.
# Usage: bench/measure_pipeline.sh BUILD_DIR [RUNS]
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR [RUNS]}
runs=${2:-5}
exe="$build/bench/bench_receive_pipeline"
[[ -x $exe ]] || { echo "missing $exe: build the target bench_receive_pipeline" >&2; exit 1; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

# One field of a figures line: lines=... floor_lps=... vorn_lps=... longest_gap_ms=...
field() { tr ' ' '\n' <<<"$1" | sed -n "s/^$2=//p"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

floor_lps=() vorn_lps=() gap=() idle=()
for ((i = 1; i <= runs; ++i)); do
    line=$("$exe" --lines 200000 --roster 500)
    echo "run $i: $line" >&2
    floor_lps+=("$(field "$line" floor_lps)")
    vorn_lps+=("$(field "$line" vorn_lps)")
    gap+=("$(field "$line" longest_gap_ms)")
    idle+=("$(field "$line" idle_gap_ms)")
done

wgap=() widle=()
for ((i = 1; i <= runs; ++i)); do
    line=$("$exe" --whisper-bytes 900000)
    echo "long whisper run $i: $line" >&2
    wgap+=("$(field "$line" longest_gap_ms)")
    widle+=("$(field "$line" idle_gap_ms)")
done

f=$(printf '%s\n' "${floor_lps[@]}" | median)
v=$(printf '%s\n' "${vorn_lps[@]}" | median)
g=$(printf '%s\n' "${gap[@]}" | median)
d=$(printf '%s\n' "${idle[@]}" | median)
wg=$(printf '%s\n' "${wgap[@]}" | median)
wd=$(printf '%s\n' "${widle[@]}" | median)

awk -v f="$f" -v v="$v" -v g="$g" -v d="$d" -v wg="$wg" -v wd="$wd" -v n="$runs" 'BEGIN {
    OFS = "\t"
    print "ROW", "2a", "receive pipeline: 200,000 lines logged and routed, median of " n,
          sprintf("plain read loop %.0f lines/s", f), sprintf("%.0f lines/s", v),
          sprintf("%.0fx slower than the floor", f / v), ">=50,000 lines/s", (v >= 50000 ? "met" : "MISSED")
    print "ROW", "2b", "receive pipeline: longest window-thread stall during the flood",
          sprintf("idle loop %.1f ms", d), sprintf("%.1f ms", g),
          sprintf("%.1fx the idle gap", (d > 0 ? g / d : 0)), "<=50 ms", (g <= 50 ? "met" : "MISSED")
    print "ROW", "2c", "one 900 KB whisper: longest window-thread stall, median of " n,
          sprintf("idle loop %.1f ms", wd), sprintf("%.1f ms", wg),
          sprintf("%.1fx the idle gap", (wd > 0 ? wg / wd : 0)), "<=50 ms", (wg <= 50 ? "met" : "MISSED")
}'
