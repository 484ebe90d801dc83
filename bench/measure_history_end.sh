#!/bin/bash
# Showing the end of a long history log in the history browser (its last conversations, the
# earlier ones read as the view is scrolled up): whole-process time until the end is painted and
# peak resident set, for a 16 MB and a 200 MB log written by the program's own RTF writer;
# against, in the same run, the whole log read into the view at once (the browser's way before)
# and unrtf converting the same file to text. Also the peak memory of scrolling up through the
# whole log, and Save as rich text a block at a time against the whole log's, byte for byte.
# Usage: bench/measure_history_end.sh BUILD_DIR   (needs the target vorn_bench_history; the
#        packages time and unrtf)
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR}
exe=$build/bench/vorn_bench_history
runs=${VORN_BENCH_RUNS:-5}
baseline_runs=${VORN_BASELINE_RUNS:-3}
sizes=${VORN_HISTORY_END_MB:-16 200}
export QT_QPA_PLATFORM=offscreen

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$(dirname "$0")/support/timed.sh"

verdict() { if [ "$1" = 1 ]; then echo met; else echo MISSED; fi; }
times() { awk -v b="$1" -v v="$2" 'BEGIN { r = b / v; printf (r >= 10 ? "%.0fx" : "%.1fx"), r }'; }

id=0
for megabytes in $sizes; do
    rm -rf "$work/log"
    "$exe" write "$work/log" "$megabytes" 2>"$work/written"
    grep -v XDG_RUNTIME "$work/written" >&2 || true
    log=$(find "$work/log/history" -type f | head -1)
    conversations=$(sed -n 's/.* \([0-9]*\) conversations$/\1/p' "$work/written")
    mbytes=$(awk -v b="$(stat -c %s "$log")" 'BEGIN { printf "%.0f", b / 1048576 }')

    echo "vorn: the end of the $mbytes MB log shown" >&2
    timed "$runs" "$exe" open "$work/log"
    v_secs=$secs v_mb=$mb
    echo "vorn: the whole $mbytes MB log read into the view" >&2
    timed "$baseline_runs" "$exe" open-whole "$work/log"
    w_secs=$secs w_mb=$mb
    echo "vorn: scrolled from the end of the $mbytes MB log to its beginning" >&2
    timed 1 "$exe" scroll "$work/log"
    s_secs=$secs s_mb=$mb
    s_blocks=$(sed -n 's/.*blocks_read=\([0-9]*\).*/\1/p' "$work/stdout")
    echo "vorn: Save as rich text, a block at a time and as from the whole log" >&2
    timed 1 "$exe" save "$work/log" 2
    a_secs=$secs a_mb=$mb
    timed 1 "$exe" save-whole "$work/log" 2
    b_secs=$secs b_mb=$mb
    same=0
    cmp -s "$work/log/saved.rtf" "$work/log/whole.rtf" && same=1
    rm -f "$work/log/saved.rtf" "$work/log/whole.rtf"
    echo "unrtf --text" >&2
    timed "$baseline_runs" unrtf --text "$log"
    u_secs=$secs u_mb=$mb

    what="history browser: the end of a $mbytes MB log ($conversations conversations)"
    id=$((id + 1))
    printf 'ROW\t3e%d\t%s, time until shown\twhole log %.2f s; unrtf %.2f s\t%.2f s\t%s faster than the whole log, %s than unrtf\t<0.3 s\t%s\n' \
        "$id" "$what" "$w_secs" "$u_secs" "$v_secs" "$(times "$w_secs" "$v_secs")" \
        "$(times "$u_secs" "$v_secs")" "$(verdict "$(awk -v v="$v_secs" 'BEGIN { print (v < 0.3) }')")"
    id=$((id + 1))
    printf 'ROW\t3e%d\t%s, peak memory\twhole log %.0f MB; unrtf %.0f MB\t%.0f MB\t%s less than the whole log, %s of unrtf\t<300 MB\t%s\n' \
        "$id" "$what" "$w_mb" "$u_mb" "$v_mb" "$(times "$w_mb" "$v_mb")" \
        "$(awk -v b="$u_mb" -v v="$v_mb" 'BEGIN { printf "%.2fx", v / b }')" \
        "$(verdict "$(awk -v v="$v_mb" 'BEGIN { print (v < 300) }')")"
    id=$((id + 1))
    printf 'ROW\t3e%d\thistory browser: scrolled from the end of a %s MB log to its beginning (%s blocks read, %.1f s), peak memory\twhole log %.0f MB\t%.0f MB\t%s less\t<300 MB\t%s\n' \
        "$id" "$mbytes" "$s_blocks" "$s_secs" "$w_mb" "$s_mb" "$(times "$w_mb" "$s_mb")" \
        "$(verdict "$(awk -v v="$s_mb" 'BEGIN { print (v < 300) }')")"
    id=$((id + 1))
    printf 'ROW\t3e%d\thistory browser: Save as rich text of a %s MB log, time and peak memory\twhole log %.1f s, %.0f MB\t%.1f s, %.0f MB\t%s less memory\tthe same file, <300 MB\t%s\n' \
        "$id" "$mbytes" "$b_secs" "$b_mb" "$a_secs" "$a_mb" "$(times "$b_mb" "$a_mb")" \
        "$(verdict "$(awk -v s="$same" -v v="$a_mb" 'BEGIN { print (s == 1 && v < 300) }')")"
done
