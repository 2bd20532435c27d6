#!/usr/bin/env bash
# Builds Zorvek (Release) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DZORVEK_BUILD_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target zorvek
exec ./build/src/zorvek
