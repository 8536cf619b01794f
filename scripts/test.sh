#!/bin/sh
# Installs what is missing, checks the format, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs every test offscreen, then runs each fuzzer briefly.
set -eu
cd "$(dirname "$0")/.."
sh scripts/deps.sh
sh scripts/format.sh --check

JOBS=$(nproc)
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVON_SANITIZE=ON -DTAVON_WERROR=ON
cmake --build build/asan -j "$JOBS"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/asan --output-on-failure -j "$JOBS"

CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVON_FUZZ=ON \
  -DTAVON_TESTS=OFF -DTAVON_BENCH=OFF
cmake --build build/fuzz -j "$JOBS" --target fuzzers
for f in build/fuzz/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  corpus="build/fuzz/corpus/$(basename "$f")"
  mkdir -p "$corpus"
  seeds="fuzz/seeds/$(basename "$f")"
  [ -d "$seeds" ] || seeds=""
  echo "Fuzzing $(basename "$f") briefly"
  "$f" -max_total_time=20 -max_len=4096 -print_final_stats=0 "$corpus" $seeds >"build/fuzz/$(basename "$f").log" 2>&1 ||
    { tail -n 40 "build/fuzz/$(basename "$f").log"; exit 1; }
done
echo "All tests and fuzzers passed."
