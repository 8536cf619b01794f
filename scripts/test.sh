#!/bin/sh
# Installs what is missing, checks the format, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs every test offscreen, then runs each fuzzer briefly on a fixed seed.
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

. scripts/fuzz_lib.sh
build_fuzzers "$JOBS"
run_fuzzers 20 1
echo "All tests and fuzzers passed."
