#!/usr/bin/env bash
# Loading a year of the presence log (10,000 changes a day for 365 days, 200 users, 40 places):
# the program's load into its compact store against the baseline of the lines read into a
# QStringList, each a process of its own; the time is the load's own (median of runs) and the
# memory the growth of the resident set across it.
# Usage: bench/measure_presencelog.sh BUILD_DIR   (needs the target vorn_bench_presencelog)
set -euo pipefail
. "$(dirname "$0")/support/process.sh"

build=${1:?usage: $0 BUILD_DIR}
exe=$build/bench/vorn_bench_presencelog
[[ -x $exe ]] || { echo "missing $exe: build the target vorn_bench_presencelog" >&2; exit 1; }
runs=${VORN_BENCH_RUNS:-5}
per_day=${VORN_PRESENCE_PER_DAY:-10000}
days=${VORN_PRESENCE_DAYS:-365}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log=$work/presence.log
"$exe" write "$log" "$days" "$per_day" 200
lines=$((days * per_day))
mb=$(awk -v b="$(stat -c %s "$log")" 'BEGIN { printf "%.0f", b / 1048576 }')
echo "log: $lines lines, $mb MB; load average $(cut -d' ' -f1-3 /proc/loadavg)" >&2

# measure MODE: sets ms and rss to the medians of the runs
measure() {
    local out=""
    for ((i = 0; i < runs; i++)); do
        line=$("$exe" "$1" "$log")
        echo "  $1: $line" >&2
        out+="$line"$'\n'
    done
    ms=$(sed -n 's/.*ms=\([0-9.]*\).*/\1/p' <<<"$out" | median)
    rss=$(sed -n 's/.*rss_mb=\([0-9.]*\).*/\1/p' <<<"$out" | median)
}
measure naive
base_ms=$ms base_rss=$rss
measure load

awk -v bms="$base_ms" -v brss="$base_rss" -v ms="$ms" -v rss="$rss" -v n="$lines" -v mb="$mb" 'BEGIN {
    OFS = "\t"
    print "ROW", "12a", sprintf("presence log: load a year at 10,000 changes a day (%.2f M lines, %d MB), median", n / 1e6, mb),
          sprintf("QStringList of the lines %.2f s", bms / 1000), sprintf("%.2f s", ms / 1000),
          sprintf("%.1fx faster", bms / ms), "<0.5 s", (ms < 500 ? "met" : "MISSED")
    print "ROW", "12b", "presence log: resident memory growth of that load (interned names and places, varint records)",
          sprintf("QStringList %.0f MB", brss), sprintf("%.1f MB", rss),
          sprintf("%.0fx less", brss / rss), "<20 MB", (rss < 20 ? "met" : "MISSED")
}'
