#!/usr/bin/env bash
# Installs the dependencies, builds the library, the tests and the fuzz
# harnesses once with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# (in build-test/), runs every fuzz harness from its seeds within a time
# budget (fuzz/check.sh; VMR_FUZZ_BUDGET seconds, 0 skips it) and runs every
# test (the benchmark programs among them, each started once). Each step
# prints its time: "step NAME: N s", and the run its total, also when a step
# fails and ends it.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
trap 'echo "step total: $((SECONDS - started)) s"' EXIT
# step NAME COMMAND...: runs COMMAND as the step NAME and prints its time.
step() {
  local name=$1 start=$SECONDS status=0
  shift
  "$@" || status=$?
  echo "step $name: $((SECONDS - start)) s"
  return "$status"
}
step deps ./scripts/install-deps.sh
step configure ./scripts/configure-test.sh
step build cmake --build build-test -j"$(nproc)"
step fuzz ./fuzz/check.sh
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
step ctest ctest --test-dir build-test --output-on-failure -j"$(nproc)"
