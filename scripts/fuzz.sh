#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time,
# JOBS (default: the number of processors) of them at once.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-20}
# clang 16: Debian's default clang 14 cannot compile std::source_location with
# GCC 12's library, which the framework's task posting uses.
CC=clang-16
CXX=clang++-16
# Compiler cache hits across clones in other folders, as scripts/build.sh.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# A build folder configured with another compiler is started afresh.
if [ -f build-fuzz/CMakeCache.txt ] && ! grep -q "^CMAKE_CXX_COMPILER:.*/$CXX\$" build-fuzz/CMakeCache.txt; then
  rm -rf build-fuzz/CMakeCache.txt build-fuzz/CMakeFiles
fi
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=$CC -DCMAKE_CXX_COMPILER=$CXX \
  -DZEM_FUZZ=ON -DZEM_BENCH=OFF >/dev/null
cmake --build build-fuzz --target zem_fuzzers -j"${JOBS:-$(nproc)}"
shopt -s nullglob
# Runs one fuzzer for its time; on a finding, prints the end of its log and
# leaves a .failed mark.
run_one() {
  local f=$1 name corpus
  name=$(basename "$f")
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  echo "fuzz: $name for ${SECONDS_EACH}s"
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 "$f" -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -print_final_stats=0 "$corpus" \
      >"build-fuzz/$name.log" 2>&1 || { tail -50 "build-fuzz/$name.log"; touch "build-fuzz/$name.failed"; }
}
# The fuzzers are single-threaded: as many run side by side as there are
# jobs, so the run takes about (targets / jobs) x SECONDS_EACH.
rm -f build-fuzz/*.failed
ran=0
for f in build-fuzz/bin/fuzz_*; do
  [ -x "$f" ] || continue
  while [ "$(jobs -rp | wc -l)" -ge "${JOBS:-$(nproc)}" ]; do
    wait -n || true
  done
  run_one "$f" &
  ran=$((ran + 1))
done
wait
failed=(build-fuzz/*.failed)
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: FAILED: $(basename -s .failed "${failed[@]}" | tr '\n' ' ')"
  exit 1
fi
echo "fuzz: $ran target(s) ran clean"
