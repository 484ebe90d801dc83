# Shell helpers of the measures that time whole commands (bench/measure_history.sh,
# bench/measure_history_end.sh, bench/measure_findall.sh): source it after setting `work`, a
# scratch folder of the measure's own.

# shellcheck source=process.sh
. "$(dirname "${BASH_SOURCE[0]}")/process.sh" # median, row

# timed N COMMAND...: sets secs and mb to the medians of N runs of the command's wall time and
# peak resident set
timed() {
    local n=$1 out="" line
    shift
    for ((i = 0; i < n; i++)); do
        line=$(/usr/bin/time -f "%e %M" -o "$work/time" "$@" >"$work/stdout" 2>"$work/stderr" &&
            cat "$work/time") || {
            echo "failed: $*" >&2
            cat "$work/stderr" >&2
            exit 1
        }
        echo "  $1 ${2:-}: $line s KB $(head -c 200 "$work/stdout" | grep -a '_ms=' || true)" >&2
        out+="$line"$'\n'
    done
    secs=$(awk 'NF { print $1 }' <<<"$out" | median)
    mb=$(awk 'NF { print $2 / 1024 }' <<<"$out" | median)
}
