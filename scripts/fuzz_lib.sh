# shellcheck shell=sh
# Shared by scripts/test.sh and scripts/fuzz.sh: builds the fuzzers and runs each for a time, corpus kept.
# Sourced, not run; the caller is at the top of the worktree and has set -eu.

# build_fuzzers JOBS
build_fuzzers() {
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVON_FUZZ=ON \
    -DTAVON_TESTS=OFF -DTAVON_BENCH=OFF -DTAVON_WERROR=ON
  cmake --build build/fuzz -j "$1" --target fuzzers
}

# run_fuzzers SECONDS [SEED]: each fuzzer in turn, its corpus in build/fuzz/corpus/<name>, seeded from
# fuzz/seeds. With SEED the mutations follow that seed, so that a run on the same code finds what the last one
# found and a new fault comes from a change; without it each run takes a seed of its own and explores further.
# An input that breaks a fuzzer is kept in build/fuzz/artifacts/.
run_fuzzers() {
  mkdir -p build/fuzz/artifacts
  for f in build/fuzz/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    name=$(basename "$f")
    corpus="build/fuzz/corpus/$name"
    mkdir -p "$corpus"
    seeds="fuzz/seeds/$name"
    [ -d "$seeds" ] || seeds=""
    echo "Fuzzing $name for $1 s${2:+ (seed $2)}"
    # shellcheck disable=SC2086
    "$f" -max_total_time="$1" ${2:+-seed="$2"} -max_len=4096 -print_final_stats=0 \
      -artifact_prefix="build/fuzz/artifacts/$name-" "$corpus" $seeds >"build/fuzz/$name.log" 2>&1 || {
      tail -n 40 "build/fuzz/$name.log"
      echo "$name failed; run it again on the kept input with: $f build/fuzz/artifacts/$name-<file>"
      return 1
    }
  done
}
