#!/bin/bash
# A chat window's scrollback: the last 20 whispers of a history log read from its end, against
# the same answer from the whole log read and parsed, for logs of 16 and 128 MB.
# Usage: bench/measure_scrollback.sh BUILD_DIR   (needs the target bench_scrollback)
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR}
exe=$build/bench/bench_scrollback
export QT_QPA_PLATFORM=offscreen

out=$("$exe" --benchmark_format=csv 2>/dev/null)
echo "$out" >&2
# field NAME COLUMN: a column of the benchmark's csv row (name, iterations, real_time, ...)
field() { awk -F, -v n="\"$1\"" -v c="$2" '$1 == n { print $c }' <<<"$out"; }

whole=$(field BM_LastWhispersOfTheWholeLog/16 3) # ms
for mb in 16 128; do
    us=$(field "BM_ReadLastWhispers/$mb" 3)
    read_bytes=$(awk -F, -v n="\"BM_ReadLastWhispers/$mb\"" '
        NR == 1 { for (i = 1; i <= NF; i++) if ($i == "\"bytes_read\"") c = i }
        $1 == n { print $c }' <<<"$out")
    printf 'ROW\tscrollback-%s\tlast 20 whispers of a %s MB log\twhole 16 MB log parsed: %.1f ms\t%.0f us, %.0f KB read\t%.0fx less time than the 16 MB whole\treads <1 MB\t%s\n' \
        "$mb" "$mb" "$whole" "$us" "$(awk -v b="$read_bytes" 'BEGIN { print b / 1024 }')" \
        "$(awk -v w="$whole" -v u="$us" 'BEGIN { print w * 1000 / u }')" \
        "$(awk -v b="$read_bytes" 'BEGIN { print (b < 1048576) ? "met" : "MISSED" }')"
done
