#!/usr/bin/env bash
# The fuzz step of the test run: builds every harness and runs each briefly
# from its seeds. The whole step is held to a time budget, whatever the number
# of harnesses: VMR_FUZZ_BUDGET seconds in all (default 120; 0 skips the step),
# VMR_FUZZ_PARALLEL harnesses at a time (default 2), each at least 5 s.
# Any crash, leak, sanitizer report or timeout fails the step and prints the
# input that caused it.
set -euo pipefail
cd "$(dirname "$0")/.."
budget="${VMR_FUZZ_BUDGET:-120}"
parallel="${VMR_FUZZ_PARALLEL:-2}"
if [ "$budget" -le 0 ]; then
  echo "fuzz step skipped (VMR_FUZZ_BUDGET=0)"
  exit 0
fi
./fuzz/build.sh
names=$(sed -n 's/^vmr_fuzzer(\([A-Za-z0-9_]*\) .*/\1/p' fuzz/fuzzers.cmake)
count=$(echo "$names" | wc -w)
rounds=$(( (count + parallel - 1) / parallel ))
each=$(( budget / rounds ))
[ "$each" -ge 5 ] || each=5
echo "fuzzing $count harnesses, $each s each, $parallel at a time"
logs=build-fuzz/logs
mkdir -p "$logs"
passed=0
failed=0
failures=()
run_one() {
  VMR_FUZZ_NO_BUILD=1 ./fuzz/run.sh "$1" "$each" >"$logs/$1.log" 2>&1
}
set -- $names
while [ $# -gt 0 ]; do
  batch=()
  for _ in $(seq 1 "$parallel"); do
    [ $# -gt 0 ] || break
    batch+=("$1")
    shift
  done
  pids=()
  for n in "${batch[@]}"; do
    run_one "$n" &
    pids+=($!)
  done
  for i in "${!batch[@]}"; do
    if wait "${pids[$i]}"; then
      passed=$((passed + 1))
      echo "fuzz ${batch[$i]}: $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$logs/${batch[$i]}.log" | awk '{s+=$2} END {print s+0}') runs, no finding"
    else
      failed=$((failed + 1))
      failures+=("${batch[$i]}")
      echo "fuzz ${batch[$i]}: FAILED"
      tail -n 80 "$logs/${batch[$i]}.log"
    fi
  done
done
if [ "$failed" -ne 0 ]; then
  echo "fuzz step FAILED in ${failures[*]} ($passed harnesses clean)"
  exit 1
fi
echo "fuzz step clean: $passed harnesses without finding"
