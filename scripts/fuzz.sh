#!/usr/bin/env bash
# Runs the fuzz targets for a given time: scripts/fuzz.sh <seconds> [load|transfer|layered]
# (every target, one after the other, when none is named). Builds them first (clang,
# AddressSanitizer and UndefinedBehaviorSanitizer) in $ZORVEK_FUZZ_BUILD (default
# build-fuzz). $ZORVEK_FUZZ_WORKERS processes (default 1) share each target's time.
#
# The committed seeds (fuzz/corpus/<target>/) are only read: what the fuzzer finds goes
# into a work corpus of the build, <build>/fuzz-work/<target>/, which later runs go on
# from. Each run's logs and failing inputs go to <build>/fuzz-out/<target>/<time>/; a
# failing input fails the run. Once its fault is fixed, copy the input into
# fuzz/crashes/<target>/, which the tests replay.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
root="$(pwd)"
if [ $# -lt 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 <seconds> [load|transfer|layered]" >&2
  exit 2
fi
seconds="$1"
targets=("${2:-load}")
[ $# -lt 2 ] && targets=(load transfer layered)
build="${ZORVEK_FUZZ_BUILD:-build-fuzz}"
jobs="${ZORVEK_JOBS:-$(nproc)}"
workers="${ZORVEK_FUZZ_WORKERS:-1}"

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZORVEK_SANITIZE=ON -DZORVEK_FUZZ=ON -DZORVEK_BUILD_APP=OFF -DZORVEK_BUILD_BENCH=OFF >/dev/null
for t in "${targets[@]}"; do
  cmake --build "$build" -j"$jobs" --target "${t}_fuzz"
done
build="$(cd "$build" && pwd)"

export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
status=0
for t in "${targets[@]}"; do
  work="$build/fuzz-work/$t"
  out="$build/fuzz-out/$t/$(date +%Y%m%d-%H%M%S)"
  mkdir -p "$work" "$out"
  # Limits: an input whose decode takes over 10 s or makes the process hold over 2.5 GB
  # is a finding (the program takes pictures up to 16384 x 16384, 1 GiB at 4 bytes a
  # pixel, and a decode may hold 1.5 GiB; the picture reader process runs under such
  # limits and is killed past them, but the decode must stay within them by itself).
  # A single block over 1100 MB is refused by the load target's allocator instead, as a
  # machine that cannot give it would refuse it, and the program has to come through.
  args=(-max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2560 -malloc_limit_mb=1100
        -timeout=10 -print_final_stats=1 -artifact_prefix="$out/"
        "$work" "$root/fuzz/corpus/$t" "$root/fuzz/crashes/$t")
  echo "== $t: $seconds s, $workers worker(s); work corpus $work"
  start=$(date +%s)
  if [ "$workers" -gt 1 ]; then
    # Each job writes its log as fuzz-<n>.log in the folder it runs in.
    (cd "$out" && "$build/fuzz/${t}_fuzz" -jobs="$workers" -workers="$workers" "${args[@]}" \
       >/dev/null 2>&1) || status=1
  else
    "$build/fuzz/${t}_fuzz" "${args[@]}" >"$out/fuzz-0.log" 2>&1 || status=1
  fi
  end=$(date +%s)
  runs=$(cat "$out"/fuzz-*.log | sed -n 's/^stat::number_of_executed_units: *//p' |
         awk '{ n += $1 } END { print n + 0 }')
  echo "$t: $runs executions in $((end - start)) s (logs: $out/fuzz-*.log)"
  if ls "$out" | grep -qE '^(crash|leak|timeout|oom|slow-unit)-'; then
    echo "$t: FINDINGS in $out:" && ls "$out" | grep -E '^(crash|leak|timeout|oom|slow-unit)-'
    status=1
  fi
done
exit "$status"
