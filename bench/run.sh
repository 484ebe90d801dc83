#!/usr/bin/env bash
# Runs every benchmark against the build in BUILD_DIR (default: build) and prints one table:
# measure, the baseline measured in the same run, Vorn, their ratio, the target and whether it
# is met. Each bench/measure_*.sh prints its rows as tab-separated "ROW" lines on stdout (its
# details go to stderr, kept in BUILD_DIR/bench-logs/); this script builds what they run first.
#   bench/run.sh [BUILD_DIR] [measure...]     e.g. bench/run.sh build logs history
# Environment: VORN_BENCH_TABLE=markdown prints the table as markdown.
set -euo pipefail
shopt -s nullglob
cd "$(dirname "$0")/.."

build=${1:-build}
shift || true
if [ ! -f "$build/CMakeCache.txt" ]; then
  echo "no build in $build: run ./setup.sh bench, or configure it first" >&2
  exit 2
fi
cmake --build "$build" -j "$(nproc)" >/dev/null

scripts=()
if [ $# -gt 0 ]; then
  for m in "$@"; do scripts+=("bench/measure_$m.sh"); done
else
  scripts=(bench/measure_*.sh)
fi

logs="$build/bench-logs"
mkdir -p "$logs"
rows=()
for s in "${scripts[@]}"; do
  name=$(basename "$s" .sh)
  echo "running $name (details in $logs/$name.log)" >&2
  if ! out=$("$s" "$build" 2>"$logs/$name.log"); then
    echo "$name failed; see $logs/$name.log" >&2
    rows+=("ROW	$name	$name failed	-	-	-	-	FAILED")
    continue
  fi
  while IFS= read -r line; do
    [[ $line == ROW$'\t'* ]] && rows+=("$line")
  done <<<"$out"
done

missed=0
if [ "${VORN_BENCH_TABLE:-}" = markdown ]; then
  echo "| # | measure | baseline | Vorn | ratio | target | |"
  echo "|---|---|---|---|---|---|---|"
  for r in "${rows[@]}"; do
    IFS=$'\t' read -r _ id measure base vorn ratio target verdict <<<"$r"
    case $verdict in met | context) ;; *) missed=$((missed + 1)) ;; esac
    echo "| $id | $measure | $base | $vorn | $ratio | $target | $verdict |"
  done
else
  {
    printf '#\tmeasure\tbaseline\tVorn\tratio\ttarget\t\n'
    for r in "${rows[@]}"; do
      IFS=$'\t' read -r _ id measure base vorn ratio target verdict <<<"$r"
      case $verdict in met | context) ;; *) missed=$((missed + 1)) ;; esac
      printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$id" "$measure" "$base" "$vorn" "$ratio" "$target" "$verdict"
    done
  } | if command -v column >/dev/null; then column -t -s $'\t'; else cat; fi
fi
echo "${#rows[@]} measures, $missed not met" >&2
