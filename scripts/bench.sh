#!/bin/sh
# Builds Release and runs every benchmark, three repetitions each; prints one line per figure: its name, its
# median (a peak memory's largest repetition), its yardstick measured alternately with it in the same run, the
# ratio and its goal (scripts/bench_report.py), then names each goal missed. Fails when a benchmark failed or
# found nothing, or a goal was missed.
# Usage: sh scripts/bench.sh [benchmark-name...]
set -eu
cd "$(dirname "$0")/.."
sh scripts/deps.sh

cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVON_TESTS=OFF -DTAVON_BENCH=ON -DTAVON_WERROR=ON >/dev/null
out=build/rel/bench-results
rm -rf "$out"
mkdir -p "$out"
names=${*:-$(for f in bench/*_bench.cpp; do basename "$f" .cpp; done)}
# shellcheck disable=SC2086
cmake --build build/rel -j4 --target $names
export QT_QPA_PLATFORM=offscreen
status=0
for name in $names; do
  echo "Running $name" >&2
  "build/rel/bench/$name" --benchmark_repetitions=3 --benchmark_display_aggregates_only=true \
    --benchmark_out="$out/$name.json" --benchmark_out_format=json >"$out/$name.log" 2>&1 ||
    { tail -n 20 "$out/$name.log" >&2; status=1; }
done
# Every repetition stays in the results: the report takes a peak's largest.
python3 scripts/bench_report.py "$out"/*.json || status=1
exit $status
