#!/usr/bin/env bash
# Builds the fuzz harnesses with clang in build-fuzz/ (a build folder of its
# own: the library is compiled with libFuzzer's coverage instrumentation).
# -O1 with line tables only and assertions on: quick to build, fast enough to
# fuzz, and the sanitizers' reports still name file and line.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DVMR_BUILD_FUZZ=ON -DVMR_BUILD_TESTS=OFF -DVMR_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz --target vmr_fuzzers -j"${VMR_FUZZ_BUILD_JOBS:-$(nproc)}"
