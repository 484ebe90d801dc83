#!/usr/bin/env bash
# A roster of 10,000 entries (rows 6a-6d): medians of 5 repetitions of bench_roster, the
# window thread's cost of each step against the floor of the same step on plain containers.
# Usage: bench/measure_roster.sh BUILD_DIR
# The save is timed on the file system of the current folder (or VORN_BENCH_DIR), as Vorn.ini
# lives on a disk, not in memory.
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR}
exe="$build/bench/bench_roster"
[[ -x $exe ]] || { echo "missing $exe: build the target bench_roster" >&2; exit 1; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

csv=$("$exe" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_format=csv 2>/dev/null)
echo "$csv" >&2

# Median real time of one benchmark, in milliseconds.
ms() {
    awk -F, -v name="\"$1/real_time_median\"" '
        $1 == name {
            t = $3; u = $5
            if (u == "ns") t /= 1e6; else if (u == "us") t /= 1e3; else if (u == "s") t *= 1e3
            printf "%.4f\n", t; found = 1
        }
        END { if (!found) exit 1 }' <<<"$csv"
}

row() { # id measure bench floor limit_ms
    local v f
    v=$(ms "$3") f=$(ms "$4")
    awk -v id="$1" -v what="$2" -v v="$v" -v f="$f" -v lim="$5" 'BEGIN {
        OFS = "\t"
        print "ROW", id, what, "plain containers " show(f), show(v),
              sprintf("%.0fx the floor", (f > 0 ? v / f : 0)), "<" lim " ms", (v < lim ? "met" : "MISSED")
    }
    function show(t) { return t < 1 ? sprintf("%.1f us", t * 1000) : sprintf("%.1f ms", t) }'
}

row 6a "roster of 10,000: poll pass queued (every /whois on the command queue)" \
    BM_PollPass BM_PollPassFloor 50
row 6b "roster of 10,000: one whois reply applied (entry found by name)" \
    BM_WhoisReply BM_WhoisReplyFloor 50
row 6c "roster of 10,000: sort after a rename" BM_Rename BM_RenameFloor 50
row 6d "roster of 10,000: save at exit (Vorn.ini)" BM_ExitSave BM_ExitSaveFloor 200
