#!/usr/bin/env bash
# One frame of the ping graph with a day of pinging, 86,400 points, the whole run shown:
# medians of 5 repetitions of bench_pinggraph, the widget's own paint (decimated to one
# column a pixel) against every point drawn as a polyline, at the graph's size in the ping
# window and at a wide window's; and the columns of a week against those of a day, which
# cost about the same when the cost follows the width.
# Usage: bench/measure_pinggraph.sh BUILD_DIR
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR}
exe="$build/bench/bench_pinggraph"
[[ -x $exe ]] || { echo "missing $exe: build the target bench_pinggraph" >&2; exit 1; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

csv=$("$exe" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_format=csv 2>/dev/null)
echo "$csv" >&2

# Median real time of one benchmark, in milliseconds.
ms() {
    awk -F, -v name="\"$1_median\"" '
        $1 == name {
            t = $3; u = $5
            if (u == "ns") t /= 1e6; else if (u == "us") t /= 1e3; else if (u == "s") t *= 1e3
            printf "%.4f\n", t; found = 1
        }
        END { if (!found) exit 1 }' <<<"$csv"
}

row() { # id measure bench baseline limit_ms
    local v b
    v=$(ms "$3") b=$(ms "$4")
    awk -v id="$1" -v what="$2" -v v="$v" -v b="$b" -v lim="$5" 'BEGIN {
        OFS = "\t"
        print "ROW", id, what, "polyline of every point " show(b), show(v),
              sprintf("%.2fx", (b > 0 ? v / b : 0)), "<" lim " ms", (v < lim ? "met" : "MISSED")
    }
    function show(t) { return t < 1 ? sprintf("%.0f us", t * 1000) : sprintf("%.1f ms", t) }'
}

row ping-a "ping graph, 86,400 points, one frame at its size in the ping window (345x148)" \
    BM_Graph/345/148 BM_Polyline/345/148 16
row ping-b "ping graph, 86,400 points, one frame in a wide window (900x300)" \
    BM_Graph/900/300 BM_Polyline/900/300 16

v=$(ms BM_Decimate/343/7) d=$(ms BM_Decimate/343/1)
awk -v v="$v" -v d="$d" 'BEGIN {
    OFS = "\t"; r = (d > 0 ? v / d : 0)
    print "ROW", "ping-c", "ping graph columns (343) of a week, 604,800 points, against a day'"'"'s",
          sprintf("a day %.0f us", d * 1000), sprintf("%.0f us", v * 1000), sprintf("%.2fx", r),
          "<2x a day", (r < 2 ? "met" : "MISSED")
}'
