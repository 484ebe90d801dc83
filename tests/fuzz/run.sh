#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, address and undefined-behaviour sanitizers) in
# build-fuzz/ and runs each for SECONDS, all at once, then prints executions and crashes per target.
#   tests/fuzz/run.sh SECONDS [target...]     targets: gateway_lines rtf inifile presence_log (default: all)
# Environment: FUZZ_WORKERS=N processes per target sharing its corpus (default 1), VORN_JOBS
# compile jobs (default: all cores), VORN_FUZZ_BUILD_DIR (default build-fuzz). New corpus entries
# stay in <build>/corpus/<target>; inputs that crashed go to <build>/artifacts/<target>/.
# Exit status 1 when anything crashed.
set -euo pipefail
cd "$(dirname "$0")/../.."

if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS [target...]" >&2
  exit 2
fi
seconds=$1
shift
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in tests/fuzz/*_fuzz.cpp; do
    n=$(basename "$f" _fuzz.cpp)
    targets+=("$n")
  done
fi
workers=${FUZZ_WORKERS:-1}
build=${VORN_FUZZ_BUILD_DIR:-build-fuzz}

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DVORN_FUZZ=ON -DVORN_BUILD_TESTS=OFF ${VORN_CMAKE_ARGS:-} >/dev/null
fi
build_targets=()
for t in "${targets[@]}"; do build_targets+=("${t}_fuzz"); done
cmake --build "$build" -j "${VORN_JOBS:-$(nproc)}" --target "${build_targets[@]}"

# The ini-file target writes a file per input: a memory file system keeps that cheap.
if [ -z "${TMPDIR:-}" ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

pids=()
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  artifacts="$build/artifacts/$t"
  mkdir -p "$corpus" "$artifacts" "$build/logs"
  for ((w = 0; w < workers; ++w)); do
    "$build/tests/fuzz/${t}_fuzz" -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
      -dict="tests/fuzz/$t.dict" -artifact_prefix="$artifacts/" \
      "$corpus" "tests/fuzz/corpus/$t" >"$build/logs/$t.$w.log" 2>&1 &
    pids+=($!)
  done
done
status=0
for p in "${pids[@]}"; do wait "$p" || status=1; done

printf '%-16s %14s %8s %10s %8s\n' target executions exec/s coverage crashes
crashed=0
for t in "${targets[@]}"; do
  execs=0
  cov=0
  crashes=0
  for ((w = 0; w < workers; ++w)); do
    log="$build/logs/$t.$w.log"
    n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    execs=$((execs + ${n:-0}))
    c=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    if [ -n "$c" ] && [ "$c" -gt "$cov" ]; then cov=$c; fi
    if grep -qE '^==[0-9]+==ERROR|^SUMMARY: (Address|UndefinedBehavior|Leak)Sanitizer|deadly signal|ALARM: working on the last Unit|out-of-memory' "$log"; then
      crashes=$((crashes + 1))
      echo "--- $t worker $w: $(grep -m1 -E 'ERROR|SUMMARY|deadly|ALARM|out-of-memory|rtf_fuzz:|inifile_fuzz:' "$log")" >&2
      grep -m1 'Test unit written to' "$log" >&2 || true
    fi
  done
  crashed=$((crashed + crashes))
  printf '%-16s %14d %8d %10d %8d\n' "$t" "$execs" $((execs / (seconds > 0 ? seconds : 1))) "$cov" "$crashes"
done
if ((crashed > 0 || status != 0)); then
  echo "logs: $build/logs/" >&2
  exit 1
fi
