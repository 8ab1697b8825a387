#!/usr/bin/env bash
# Installs the dependencies and builds the SDK (release build in build/).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVMR_BUILD_TESTS=OFF -DVMR_BUILD_BENCH=ON >/dev/null
cmake --build build -j"$(nproc)"
