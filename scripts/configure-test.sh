#!/usr/bin/env bash
# Configures build-test/, the one instrumented build that serves the tests and
# the fuzz harnesses: clang with AddressSanitizer and UndefinedBehaviorSanitizer,
# the library's objects also carrying libFuzzer's coverage. The library is
# built at -O1 with line tables (fast enough to fuzz, and the sanitizers'
# reports still name file and line), the test programs at -O0 (they hold much
# code that runs little). The benchmark programs are built here too, so that a
# benchmark the README's build (scripts/build.sh) would fail on fails the tests
# first; ctest starts each of them once.
set -euo pipefail
cd "$(dirname "$0")/.."
cache=build-test/CMakeCache.txt
# A test build made by an older set-up with another compiler is started anew.
if [ -f "$cache" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$cache"; then
  rm -rf build-test
fi
generator=()
if [ ! -f "$cache" ] && command -v ninja >/dev/null; then
  generator=(-G Ninja)
fi
flags="-O1 -gline-tables-only"
cmake -S . -B build-test "${generator[@]}" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG="$flags" -DCMAKE_CXX_FLAGS_DEBUG="$flags" \
  -DVMR_SANITIZE=ON -DVMR_BUILD_TESTS=ON -DVMR_BUILD_FUZZ=ON -DVMR_BUILD_BENCH=ON >/dev/null
