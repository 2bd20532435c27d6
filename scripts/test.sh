#!/usr/bin/env bash
# Builds everything (Release, g++) and runs every test, then builds the tests again with
# clang, AddressSanitizer and UndefinedBehaviorSanitizer and runs them all once more.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

# Parallel jobs: one per core this process may run on, and no more than one per 2.5 GB of
# available memory (the largest files of the sanitizer build need up to about that), at
# least one. ZORVEK_JOBS sets the number instead.
jobs_for_memory() {
  local cores available jobs
  cores="$(nproc)"
  available="$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)"
  jobs=$(( available / (2560 * 1024) ))
  if [ "$jobs" -gt "$cores" ]; then jobs="$cores"; fi
  if [ "$jobs" -lt 1 ]; then jobs=1; fi
  echo "${ZORVEK_JOBS:-$jobs}"
}

jobs="$(jobs_for_memory)"
cmake -S . -B build -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j"$jobs"

# Any finding stops the test binary, so it fails its test. This build also has the fuzz
# targets, whose tests replay their seeds and every input that ever failed, and the soak
# run, here with leak checking.
cmake -S . -B build-sanitize -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZORVEK_SANITIZE=ON -DZORVEK_FUZZ=ON -DZORVEK_BUILD_APP=ON -DZORVEK_BUILD_BENCH=OFF
jobs="$(jobs_for_memory)"
cmake --build build-sanitize -j"$jobs"
QT_QPA_PLATFORM=offscreen UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs"
