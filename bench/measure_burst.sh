#!/usr/bin/env bash
# A burst of 5,000 whispers from distinct names outside the roster (rows 9a-9b): the resident
# memory the program adds from the first whisper until every one is read and five seconds
# after, and the window thread's longest gap between two ticks of a 10 ms timer throughout.
# The baseline is the program with nothing arriving: no growth, and the timer's own 10 ms.
# Usage: bench/measure_burst.sh BUILD_DIR   (needs the target vorn_bench_burst)
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR}
exe=$build/bench/vorn_bench_burst
[[ -x $exe ]] || { echo "missing $exe: build the target vorn_bench_burst" >&2; exit 1; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
names=${VORN_BURST_NAMES:-5000}

out=$("$exe" "$names" 2> >(grep -v -e XDG_RUNTIME -e 'support raise' >&2))
echo "$out" >&2
field() { tr ' ' '\n' <<<"$out" | sed -n "s/^$1=//p"; }

awk -v n="$(field names)" -v growth="$(field growth_mb)" -v gap="$(field longest_gap_ms)" \
    -v windows="$(field windows)" -v reads="$(field read_s)" 'BEGIN {
    OFS = "\t"
    print "ROW", "9a", "burst of " n " whispers from distinct names: resident memory added (peak, until read and 5 s after; " windows " windows made)",
          "0 MB", sprintf("%.1f MB", growth), "-", "<50 MB", (growth < 50 ? "met" : "MISSED")
    print "ROW", "9b", "burst as 9a: the window thread'"'"'s longest gap between 10 ms ticks (all read in " reads " s)",
          "10 ms", sprintf("%.0f ms", gap), sprintf("%.1fx", gap / 10), "<=100 ms", (gap <= 100 ? "met" : "MISSED")
}'
