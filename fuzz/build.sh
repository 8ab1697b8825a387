#!/usr/bin/env bash
# Builds the fuzz harnesses in build-test/, the instrumented build they share
# with the tests (scripts/configure-test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/configure-test.sh
cmake --build build-test --target vmr_fuzzers -j"${VMR_FUZZ_BUILD_JOBS:-$(nproc)}"
