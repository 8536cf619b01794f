#!/bin/sh
# Installs what is missing, checks the format, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs every test offscreen, then runs each fuzzer briefly on a fixed seed.
set -eu
cd "$(dirname "$0")/.."
sh scripts/deps.sh
sh scripts/format.sh --check
sh scripts/build_and_test.sh

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
. scripts/fuzz_lib.sh
build_fuzzers "$(nproc)"
run_fuzzers 20 1
echo "All tests and fuzzers passed."
