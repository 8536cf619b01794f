#!/bin/sh
# Builds the fuzzers and runs each for the given minutes (default 5), keeping its corpus in
# build/fuzz/corpus/<name> so that each run starts where the last one stopped. Usage: sh scripts/fuzz.sh [minutes]
set -eu
cd "$(dirname "$0")/.."
minutes=${1:-5}
case $minutes in '' | *[!0-9]*) echo "usage: sh scripts/fuzz.sh [minutes]" >&2; exit 2 ;; esac
sh scripts/deps.sh
. scripts/fuzz_lib.sh
build_fuzzers 4
run_fuzzers $((minutes * 60))
echo "Every fuzzer ran $minutes min without a fault."
