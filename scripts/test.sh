#!/usr/bin/env bash
# Builds everything (Release) and runs every test, then runs the kernel tests again in
# an AddressSanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs="$(nproc)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVEK_ASAN=ON \
  -DZORVEK_BUILD_APP=OFF -DZORVEK_BUILD_BENCH=OFF
cmake --build build-asan -j"$jobs" --target zorvek_kernel_tests
ctest --test-dir build-asan --output-on-failure -j"$jobs"
