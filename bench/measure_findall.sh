#!/bin/bash
# Searching every history log for a word: 200 MB of logs (400 users, written by the program's
# own RTF writer) searched by the history browser's "Find in all logs" worker, against grep -ri
# over the same files (which also finds the word inside RTF control words: "par" is in every
# \par and \pard) and against unrtf converting each log to text, then grep -i; in the same run.
# Peak resident set for each: the search reads its logs in chunks and holds none whole, not even
# a log of one paragraph without end (a damaged or hostile file), measured on its own.
# Usage: bench/measure_findall.sh BUILD_DIR   (needs the target vorn_bench_search; the packages
#        time and unrtf)
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR}
exe=$build/bench/vorn_bench_search
runs=${VORN_BENCH_RUNS:-5}
baseline_runs=${VORN_BASELINE_RUNS:-3}
unrtf_runs=${VORN_UNRTF_RUNS:-1}
megabytes=${VORN_FINDALL_MB:-200}
users=${VORN_FINDALL_USERS:-400}
word=${VORN_FINDALL_WORD:-par}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=support/process.sh
. "$(dirname "$0")/support/process.sh"

source "$(dirname "$0")/support/timed.sh"

"$exe" write "$work" "$megabytes" "$users" 2>&1 | grep -v XDG_RUNTIME >&2
bytes=$(du -sb "$work/history" | cut -f1)
largest=$(find "$work/history" -type f -printf '%s\n' | sort -n | tail -1)
logs=$(find "$work/history" -type f | wc -l)

echo "vorn: the search of all logs for \"$word\"" >&2
search_ms=()
for ((r = 0; r < runs; r++)); do
    timed 1 "$exe" search "$work" "$word"
    search_ms+=("$(sed -n 's/.*search_ms=\([0-9.]*\).*/\1/p' "$work/stdout")")
    rss+=("$mb")
done
v_secs=$(printf '%s\n' "${search_ms[@]}" | median | awk '{ print $1 / 1000 }')
v_mb=$(printf '%s\n' "${rss[@]}" | median)
v_matches=$(sed -n 's/.*matches=\([0-9]*\).*/\1/p' "$work/stdout")

echo "grep -ri" >&2
timed "$baseline_runs" grep -ri -- "$word" "$work/history"
g_secs=$secs g_mb=$mb
g_lines=$(wc -l <"$work/stdout")

echo "unrtf --text, then grep -i" >&2
cat >"$work/unrtf.sh" <<SH
#!/bin/bash
for f in "$work"/history/*; do unrtf --text "\$f" 2>/dev/null; done | grep -i -- "$word"
SH
chmod +x "$work/unrtf.sh"
timed "$unrtf_runs" "$work/unrtf.sh"
u_secs=$secs u_mb=$mb
u_lines=$(wc -l <"$work/stdout")

false_hits=$((g_lines - u_lines))
mbytes=$(awk -v b="$bytes" 'BEGIN { printf "%.0f", b / 1048576 }')
what="find in all logs: $mbytes MB in $logs logs, \"$word\""
verdict() { if [ "$1" = 1 ]; then echo met; else echo MISSED; fi; }
times() { awk -v b="$1" -v v="$2" 'BEGIN { r = b / v; printf (r >= 10 ? "%.0fx" : "%.1fx"), r }'; }

row find-a "$what, time (Vorn $v_matches matches; unrtf|grep $u_lines lines)" \
    "$(printf 'grep -ri %.2f s (%s lines, %s of them false hits in RTF markup); unrtf+grep %.1f s' \
        "$g_secs" "$g_lines" "$false_hits" "$u_secs")" \
    "$(printf '%.2f s' "$v_secs")" \
    "$(times "$u_secs" "$v_secs") faster than unrtf+grep; grep -ri $(times "$v_secs" "$g_secs") as fast, with $false_hits false hits" \
    "<1 s" "$(verdict "$(awk -v v="$v_secs" 'BEGIN { print (v < 1) }')")"
row find-b "$what, peak memory (largest log $(awk -v b="$largest" 'BEGIN { printf "%.1f", b / 1048576 }') MB)" \
    "$(printf 'grep %.0f MB; unrtf+grep %.0f MB' "$g_mb" "$u_mb")" \
    "$(printf '%.0f MB' "$v_mb")" "-" "below the largest log" \
    "$(verdict "$(awk -v v="$v_mb" -v l="$largest" 'BEGIN { print (v * 1048576 < l) }')")"

echo "vorn: a log of one endless paragraph" >&2
mkdir -p "$work/endless"
"$exe" endless "$work/endless" "$megabytes" 2>&1 | grep -v XDG_RUNTIME >&2
endless=$(stat -c %s "$work/endless/history/Endless")
timed "$baseline_runs" "$exe" search "$work/endless" "$word"
e_secs=$secs e_mb=$mb
timed "$baseline_runs" grep -ci -- "$word" "$work/endless/history/Endless"
eg_mb=$mb
row find-c "find in all logs: one log of $(awk -v b="$endless" 'BEGIN { printf "%.0f", b / 1048576 }') MB in one paragraph, \"$word\", peak memory" \
    "$(printf 'grep -ci %.0f MB' "$eg_mb")" "$(printf '%.0f MB (%.2f s)' "$e_mb" "$e_secs")" "-" \
    "below the log" "$(verdict "$(awk -v v="$e_mb" -v l="$endless" 'BEGIN { print (v * 1048576 < l) }')")"
