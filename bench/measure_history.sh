#!/bin/bash
# Opening a 16 MB history log (about 3,000 conversations, written by the program's own RTF
# writer) in the history browser: whole-process time until it is shown and peak resident set,
# against unrtf and LibreOffice converting the same file to text, in the same run; and the RTF
# reader alone in MB/s.
# Usage: bench/measure_history.sh BUILD_DIR   (needs the target vorn_bench_history;
#        the packages time, unrtf and libreoffice-writer-nogui)
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR}
exe=$build/bench/vorn_bench_history
runs=${VORN_BENCH_RUNS:-5}
baseline_runs=${VORN_BASELINE_RUNS:-3}
soffice_runs=${VORN_SOFFICE_RUNS:-1}
megabytes=${VORN_HISTORY_MB:-16}
export QT_QPA_PLATFORM=offscreen

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

source "$(dirname "$0")/support/timed.sh"

"$exe" write "$work" "$megabytes" 2>"$work/written"
grep -v XDG_RUNTIME "$work/written" >&2 || true
log=$(find "$work/history" -type f | head -1)
cp "$log" "$work/log.rtf"
conversations=$(sed -n 's/.* \([0-9]*\) conversations$/\1/p' "$work/written")
bytes=$(stat -c %s "$work/log.rtf")

echo "vorn: opening the log in the history browser" >&2
timed "$runs" "$exe" open "$work"
v_secs=$secs v_mb=$mb

echo "unrtf --text" >&2
timed "$baseline_runs" unrtf --text "$work/log.rtf"
u_secs=$secs u_mb=$mb

echo "soffice --convert-to txt" >&2
lo=(soffice "-env:UserInstallation=file://$work/lo" --headless --convert-to txt --outdir "$work/out")
# The first start of LibreOffice makes its profile; that is not part of reading the file.
printf '{\\rtf1 x\\par }\r\n' >"$work/warm.rtf"
"${lo[@]}" "$work/warm.rtf" >/dev/null 2>&1 || true
timed "$soffice_runs" "${lo[@]}" "$work/log.rtf"
l_secs=$secs l_mb=$mb

echo "RTF reader alone" >&2
rate=$("$exe" read "$work" 9 2>/dev/null | sed -n 's/read_mb_per_s=//p')

mbytes=$(awk -v b="$bytes" 'BEGIN { printf "%.0f", b / 1048576 }')
what="history browser: open a $mbytes MB log ($conversations conversations)"
verdict() { if [ "$1" = 1 ]; then echo met; else echo MISSED; fi; }
times() { awk -v b="$1" -v v="$2" 'BEGIN { r = b / v; printf (r >= 10 ? "%.0fx" : "%.1fx"), r }'; }

printf 'ROW\t3a\t%s, time until shown\tunrtf %.2f s; LibreOffice %.1f s\t%.2f s\t%s faster than unrtf, %s than LibreOffice\t<1.5 s\t%s\n' \
    "$what" "$u_secs" "$l_secs" "$v_secs" "$(times "$u_secs" "$v_secs")" \
    "$(times "$l_secs" "$v_secs")" "$(verdict "$(awk -v v="$v_secs" 'BEGIN { print (v < 1.5) }')")"
printf 'ROW\t3b\t%s, peak memory\tunrtf %.0f MB; LibreOffice %.0f MB\t%.0f MB\t%s of unrtf, %s less than LibreOffice\t<400 MB\t%s\n' \
    "$what" "$u_mb" "$l_mb" "$v_mb" \
    "$(awk -v b="$u_mb" -v v="$v_mb" 'BEGIN { printf "%.1fx", v / b }')" "$(times "$l_mb" "$v_mb")" \
    "$(verdict "$(awk -v v="$v_mb" 'BEGIN { print (v < 400) }')")"
u_rate=$(awk -v b="$bytes" -v s="$u_secs" 'BEGIN { printf "%.1f", b / 1048576 / s }')
printf 'ROW\t3c\tRTF reader alone, %s MB log\tunrtf %s MB/s (whole run)\t%.0f MB/s\t%s\t>=200 MB/s\t%s\n' \
    "$mbytes" "$u_rate" "$rate" "$(times "$rate" "$u_rate")" \
    "$(verdict "$(awk -v r="$rate" 'BEGIN { print (r >= 200) }')")"
