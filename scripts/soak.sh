#!/usr/bin/env bash
# The long soak run: builds the program with AddressSanitizer, UndefinedBehaviorSanitizer
# and LeakSanitizer (clang) in build-soak and drives it with a seeded stream of random
# events, checking the canvas, the overlays and the idle timers after every one.
#   scripts/soak.sh [events=100000] [seed=1] [more options of zorvek_soak]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
events="${1:-100000}"
seed="${2:-1}"
shift $(( $# < 2 ? $# : 2 ))
dir="${ZORVEK_SOAK_BUILD:-build-soak}"
CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVEK_SANITIZE=ON \
  -DZORVEK_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j"$(( $(nproc) < 6 ? $(nproc) : 6 ))" --target zorvek_soak
QT_QPA_PLATFORM=offscreen \
  ASAN_OPTIONS=detect_leaks=1 \
  LSAN_OPTIONS="suppressions=$PWD/tests/soak/lsan.supp" \
  UBSAN_OPTIONS=print_stacktrace=1 \
  exec "$dir/tests/soak/zorvek_soak" --events "$events" --seed "$seed" --progress 5000 "$@"
