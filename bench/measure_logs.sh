#!/bin/bash
# The console log and the ping history: time per appended line and resident memory per line
# beyond the line's text, against the same lines appended to a QTextEdit, in the same run.
# Usage: bench/measure_logs.sh BUILD_DIR   (needs the target vorn_bench_logs)
#
# Every line is followed by one round of the event loop, as a line handed over by the receive
# worker or the ping thread is. The QTextEdit gets fewer lines (it takes about a millisecond a
# line here); its cost per line does not fall with more lines.
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR}
exe=$build/bench/vorn_bench_logs
runs=${VORN_BENCH_RUNS:-3}
console_lines=${VORN_CONSOLE_LINES:-1000000}
ping_lines=${VORN_PING_LINES:-100000}
baseline_lines=${VORN_BASELINE_LINES:-50000}
export QT_QPA_PLATFORM=offscreen

median() { sort -g | awk 'NF { v[++n] = $1 } END { print (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }'; }
field() { sed -n "s/.*$1=\([-0-9.]*\).*/\1/p"; }

# measure MODE LINES [EVERY]: sets us, rss, text to the medians of $runs runs; EVERY lines
# between rounds of the event loop (default 1, 0 for none)
measure() {
    local out="" line
    for ((i = 0; i < runs; i++)); do
        line=$("$exe" "$1" "$2" "${3:-1}" 2>/dev/null)
        echo "  $1 $2 lines, event loop every ${3:-1}: $line" >&2
        out+="$line"$'\n'
    done
    us=$(field us_per_line <<<"$out" | median)
    rss=$(field rss_per_line <<<"$out" | median)
    text=$(field text_per_line <<<"$out" | median)
}

grouped() { sed ':a;s/\B[0-9]\{3\}\>/,&/;ta' <<<"$1"; }
# ratio BIGGER SMALLER WORD_IF_BIGGER_FIRST WORD_OTHERWISE
ratio() {
    awk -v b="$1" -v v="$2" -v more="$3" -v less="$4" 'BEGIN {
        if (v <= 0) { print "no growth"; exit }
        r = b / v; w = more
        if (r < 1) { r = 1 / r; w = less }
        printf (r >= 10 ? "%.0fx %s" : "%.1fx %s"), r, w
    }'
}
verdict() { if [ "$1" = 1 ]; then echo met; else echo MISSED; fi; }

# row ID WHAT LINES BASE_LINES: the two rows of one log from the medians
rows() {
    local id=$1 what=$2 lines=$3 base_lines=$4
    measure "$id" "$lines"
    local v_us=$us v_over v_shown
    v_over=$(awk -v r="$rss" -v t="$text" 'BEGIN { printf "%.0f", r - t }')
    v_shown="$v_over B"
    # A log that keeps its lines as numbers grows by less than their text: all of it is overhead.
    if [ "$v_over" -lt 0 ]; then
        v_over=$(awk -v r="$rss" 'BEGIN { printf "%.0f", r }')
        v_shown="$v_over B in all (keeps no text)"
    fi
    measure "$id-textedit" "$base_lines"
    local b_us=$us b_over
    b_over=$(awk -v r="$rss" -v t="$text" 'BEGIN { printf "%.0f", r - t }')

    printf 'ROW\t%s\t%s: append %s lines, time per line\tQTextEdit %.1f us (%s lines)\t%.2f us\t%s\t>=10x faster\t%s\n' \
        "$5" "$what" "$(grouped "$lines")" "$b_us" "$(grouped "$base_lines")" "$v_us" \
        "$(ratio "$b_us" "$v_us" faster slower)" \
        "$(verdict "$(awk -v b="$b_us" -v v="$v_us" 'BEGIN { print (b >= 10 * v) }')")"
    printf 'ROW\t%s\t%s: resident memory per line beyond its text\tQTextEdit %s B\t%s\t%s\t<=100 B\t%s\n' \
        "$6" "$what" "$b_over" "$v_shown" "$(ratio "$b_over" "$v_over" less more)" \
        "$(verdict "$(awk -v v="$v_over" 'BEGIN { print (v <= 100) }')")"

    # The append alone, no round of the event loop between lines: the cheapest a QTextEdit gets.
    measure "$id" "$lines" 0
    v_us=$us
    measure "$id-textedit" "$base_lines" 0
    b_us=$us
    printf 'ROW\t%s\t%s: append alone (no event loop between lines), time per line\tQTextEdit %.1f us\t%.2f us\t%s\t>=10x faster\t%s\n' \
        "$7" "$what" "$b_us" "$v_us" "$(ratio "$b_us" "$v_us" faster slower)" \
        "$(verdict "$(awk -v b="$b_us" -v v="$v_us" 'BEGIN { print (b >= 10 * v) }')")"
}

echo "console log" >&2
rows console "console log" "$console_lines" "$baseline_lines" 1a 1b 1c
echo "ping history" >&2
rows ping "ping history" "$ping_lines" "$baseline_lines" 7a 7b 7c
