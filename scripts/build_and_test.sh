#!/bin/sh
# Builds with AddressSanitizer and UndefinedBehaviorSanitizer in build/asan and runs every test offscreen.
# Installs nothing and needs no privilege: the test command and CI's run as a plain user share it.
set -eu
cd "$(dirname "$0")/.."
JOBS=$(nproc)
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVON_SANITIZE=ON -DTAVON_WERROR=ON
cmake --build build/asan -j "$JOBS"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/asan --output-on-failure -j "$JOBS"
