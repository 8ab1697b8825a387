#!/usr/bin/env bash
# Installs the dependencies, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# (in build-test/), runs the fuzz harnesses briefly (fuzz/check.sh, in build-fuzz/; its time budget
# is VMR_FUZZ_BUDGET seconds, 0 skips it) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DVMR_SANITIZE=ON -DVMR_BUILD_TESTS=ON -DVMR_BUILD_BENCH=ON >/dev/null
cmake --build build-test -j"$(nproc)"
./fuzz/check.sh
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir build-test --output-on-failure -j"$(nproc)"
