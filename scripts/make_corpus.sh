#!/usr/bin/env bash
# Writes the fuzz targets' seed corpora, fuzz/corpus/load/, fuzz/corpus/transfer/ and
# fuzz/corpus/layered/: small pictures of every type the open dialog offers (and of the
# other types "All file" lets through), hostile files, images for the scratch transfer and
# layered files; and the hostile files that once froze or flooded the program, as
# regression inputs in fuzz/crashes/load/, with the hostile layered files in
# fuzz/crashes/layered/. A
# little Qt program in the fuzz build makes them; nothing is installed. The files are
# committed: run this again only when the seeds themselves change.
# Build folder: $ZORVEK_FUZZ_BUILD (default build-fuzz); the same one scripts/fuzz.sh uses.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build="${ZORVEK_FUZZ_BUILD:-build-fuzz}"
jobs="${ZORVEK_JOBS:-$(nproc)}"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZORVEK_SANITIZE=ON -DZORVEK_FUZZ=ON -DZORVEK_BUILD_APP=OFF -DZORVEK_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target zorvek_make_corpus
QT_QPA_PLATFORM=offscreen "$build/fuzz/zorvek_make_corpus" fuzz/corpus
