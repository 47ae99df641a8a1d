#!/usr/bin/env bash
# Installs what is missing, builds, and starts Galecrest.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
cmake --build build -j"$(nproc)" --target galecrest
exec build/bin/galecrest "$@"
