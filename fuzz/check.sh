#!/usr/bin/env bash
# The fuzz step of the test run: every harness replays its seeds and then runs
# new inputs for its share of one time budget for the whole step:
# VMR_FUZZ_BUDGET seconds (default 120; 0 skips the step), VMR_FUZZ_PARALLEL
# harnesses at a time (default 2). Shares are worked out as the step goes: a
# harness gets an equal part of the time the slots have left before the end,
# so one whose seeds take long leaves less to those after it, and the step
# ends within its budget however many harnesses and seeds there are. A share
# under two seconds replays the seeds only (libFuzzer counts its time in
# whole seconds); the seeds of every harness are always replayed.
# Any crash, leak, sanitizer report or timeout fails the step and prints the
# input that caused it. VMR_FUZZ_NO_BUILD=1 when the harnesses are built.
set -euo pipefail
cd "$(dirname "$0")/.."
budget="${VMR_FUZZ_BUDGET:-120}"
parallel="${VMR_FUZZ_PARALLEL:-2}"
if [ "$budget" -le 0 ]; then
  echo "fuzz step skipped (VMR_FUZZ_BUDGET=0)"
  exit 0
fi
[ "${VMR_FUZZ_NO_BUILD:-0}" = 1 ] || ./fuzz/build.sh
mapfile -t names < <(sed -n 's/^vmr_fuzzer(\([A-Za-z0-9_]*\) .*/\1/p' fuzz/fuzzers.cmake)
logs=build-test/fuzz/logs
mkdir -p "$logs"

# Sets now to the clock in milliseconds (no subshell: on a busy machine a
# fork costs a noticeable part of a harness's share).
now_ms() {
  local us=${EPOCHREALTIME/[.,]/}
  now=$((10#$us / 1000))
}
now_ms
start=$now
# A second is kept for the last harnesses to end.
deadline=$((start + budget * 1000 - 1000))
echo "fuzzing ${#names[@]} harnesses in ${budget} s, $parallel at a time"

declare -A planned=() name_of=() began=() fuzzing=()
next=0
passed=0
failures=()
# What a harness takes besides fuzzing (start, seed replay, exit), measured as
# the step goes; one second until the first harness has ended.
overhead=1000
overheads=0
ended=0

# run_one NAME SECONDS: one harness, reported in one line when it is clean.
run_one() {
  local status=0 began=$now
  VMR_FUZZ_NO_BUILD=1 ./fuzz/run.sh "$1" "$2" >"$logs/$1.log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || return "$status"
  now_ms
  printf 'fuzz %s: %d runs in %d.%d s, no finding\n' "$1" \
    "$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$logs/$1.log" | awk '{s+=$2} END {print s+0}')" \
    $(((now - began) / 1000)) $(((now - began) % 1000 / 100))
}

# Starts the next harness with an equal share of the slot time left.
launch() {
  local left avail pid share seconds name
  now_ms
  left=$((${#names[@]} - next))
  avail=$(((parallel - ${#planned[@]}) * (deadline - now)))
  for pid in "${!planned[@]}"; do
    [ "${planned[$pid]}" -ge "$deadline" ] || avail=$((avail + deadline - (${planned[$pid]} > now ? ${planned[$pid]} : now)))
  done
  share=$((avail / left - overhead))
  # libFuzzer stops in the second after max_total_time has passed.
  seconds=$((share / 1000 - 1))
  [ "$seconds" -ge 1 ] || seconds=0
  name=${names[$next]}
  next=$((next + 1))
  run_one "$name" "$seconds" &
  pid=$!
  fuzzing[$pid]=$((seconds > 0 ? (seconds + 1) * 1000 : 0))
  planned[$pid]=$((now + overhead + ${fuzzing[$pid]}))
  name_of[$pid]=$name
  began[$pid]=$now
}

while [ "$next" -lt "${#names[@]}" ] || [ "${#planned[@]}" -gt 0 ]; do
  while [ "${#planned[@]}" -lt "$parallel" ] && [ "$next" -lt "${#names[@]}" ]; do
    launch
  done
  status=0
  wait -n -p pid || status=$?
  name=${name_of[$pid]}
  now_ms
  took=$((now - ${began[$pid]}))
  unset "planned[$pid]"
  ended=$((ended + 1))
  overheads=$((overheads + (took > ${fuzzing[$pid]} ? took - ${fuzzing[$pid]} : 0)))
  overhead=$((overheads / ended))
  if [ "$status" -eq 0 ]; then
    passed=$((passed + 1))
  else
    failures+=("$name")
    echo "fuzz $name: FAILED"
    tail -n 80 "$logs/$name.log"
  fi
done
now_ms
took=$((now - start))
if [ "${#failures[@]}" -ne 0 ]; then
  echo "fuzz step FAILED in ${failures[*]} ($passed harnesses clean)"
  exit 1
fi
echo "fuzz step clean: $passed harnesses without finding in $((took / 1000)) s (budget $budget s)"
# A tenth over the budget is the step's tolerance (the last harnesses end in
# the second after their share).
if [ "$took" -gt $((budget * 1100)) ]; then
  echo "fuzz step over its budget: starting a harness and replaying its seeds took $((overhead / 1000)).$((overhead % 1000 / 100)) s on average"
fi
