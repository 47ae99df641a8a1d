#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps --tests
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DGALECREST_WERROR=ON
cmake --build build-test -j"$(nproc)"
scripts/with-keyring ctest --test-dir build-test --output-on-failure -j"$(nproc)" --timeout 300
