#!/usr/bin/env bash
# Sets up, builds and runs every test: the main build's CTest run, the
# sanitizer builds (AddressSanitizer with UBSan, ThreadSanitizer) of the test
# binaries labelled for them, and a bounded fuzz run. Prints each stage's
# time and, at the end, all of them.
#
# The sanitizer builds compile only the test binaries labelled "tsan" (both
# sanitizers) or "asan" (ASan only), see cmake/Zem.cmake for how a test
# binary gets there; the TSan build configures platform/, framework/ and the
# folders of ZEM_SANITIZER_FOLDERS (top CMakeLists.txt), the ASan build the
# whole tree, whose programs (ZEM-C, ZEMX_ARCHIVE, ORBIQ_Client_Start) then
# run end to end under it on a virtual X display (scripts/e2e-*.sh).
#
# JOBS (default: the number of processors) sets the build and test
# parallelism; the main CTest run, whose tests mostly wait for timers and
# sockets, runs MAIN_TEST_JOBS (default: twice JOBS) at once.
# FUZZ_SECONDS (default 20) sets each fuzzer's time.
set -euo pipefail
cd "$(dirname "$0")/.."
export JOBS=${JOBS:-$(nproc)}
MAIN_TEST_JOBS=${MAIN_TEST_JOBS:-$((2 * JOBS))}
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy

status=0
E2E_RUNS=(launcher zemc archive)
E2E_FAILED=()
LOGS=$(mktemp -d)
TIMES=()
stage_name=""
stage_start=$SECONDS
stage_cpu=0
# CPU time (user + system, in clock ticks) of every process this script has
# waited for so far: what the stages cost whatever else the machine runs.
cpu_ticks() { awk '{ print $16 + $17 }' "/proc/$$/stat"; }
TICKS=$(getconf CLK_TCK)
mmss() { printf '%d:%02d' $(($1 / 60)) $(($1 % 60)); }
# Ends the stage under way (printing its wall-clock and CPU time) and starts
# the next one; no name: ends the last one.
stage() {
  if [ -n "$stage_name" ]; then
    local wall=$((SECONDS - stage_start)) cpu=$((($(cpu_ticks) - stage_cpu) / TICKS))
    TIMES+=("$(printf '%7s %7s   %s' "$(mmss $wall)" "$(mmss $cpu)" "$stage_name")")
    echo "=== $stage_name: $(mmss $wall) wall-clock, $(mmss $cpu) CPU"
  fi
  stage_name=$*
  stage_start=$SECONDS
  stage_cpu=$(cpu_ticks)
  if [ -n "$stage_name" ]; then
    echo
    echo "=== $stage_name"
  fi
}
# Runs ctest in a build folder with the given parallelism, keeping its
# output to add up the totals.
# A test that fails is run once more (timers and sockets on a loaded machine);
# one that passes only then is named at the end all the same, so a flaky
# test is seen and mended rather than hidden.
run_ctest() {
  local dir=$1 jobs=$2; shift 2
  ( cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 300 --repeat until-pass:2 "$@" ) 2>&1 | tee "$LOGS/$dir.log"
  return "${PIPESTATUS[0]}"
}

stage "set-up"
bash scripts/setup.sh

stage "main build"
bash scripts/build.sh build -DZEM_BENCH=ON
stage "main tests"
run_ctest build "$MAIN_TEST_JOBS" || status=1

# The ASan+UBSan build configures the whole tree: besides the labelled test
# binaries it builds the programs, which then run end to end.
stage "ASan+UBSan build (test binaries labelled tsan or asan, the programs)"
ZEM_BUILD_TARGET=zem_asan_tests bash scripts/build.sh build-asan -DZEM_SANITIZE=address -DZEM_ONLY_BASE=OFF -DZEM_BENCH=OFF
stage "ASan+UBSan tests"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_ctest build-asan "$JOBS" -L 'tsan|asan' || status=1
stage "ASan+UBSan programs end to end"
for run in "${E2E_RUNS[@]}"; do
  if ! bash "scripts/e2e-$run.sh" build-asan; then
    echo "end-to-end run $run FAILED"
    E2E_FAILED+=("$run")
    status=1
  fi
done

stage "TSan build (test binaries labelled tsan)"
ZEM_BUILD_TARGET=zem_tsan_tests bash scripts/build.sh build-tsan -DZEM_SANITIZE=thread -DZEM_ONLY_BASE=ON -DZEM_BENCH=OFF
stage "TSan tests"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan-qt.supp \
  run_ctest build-tsan "$JOBS" -L tsan || status=1

stage "fuzz build and bounded run"
bash scripts/fuzz.sh "${FUZZ_SECONDS:-20}" || status=1
stage ""

# Totals of the three CTest runs, in the plain form "N passed, N failed",
# after the names of the tests that failed (the end of a long log is what
# a reader sees first).
total=0; failed=0
for f in "$LOGS"/*.log; do
  retried=$(grep -E 'Test +#[0-9]+: [^ ]+ \.+ *(\*\*\*(Failed|Timeout|Exception)|\(Failed\))' "$f" |
    sed -E 's/.*Test +#[0-9]+: ([^ ]+).*/\1/' | sort -u || true)
  if [ -n "$retried" ]; then
    echo
    echo "failed at the first try in $(basename "$f" .log) (flaky unless also listed as failed below):"
    sed 's/^/  /' <<<"$retried"
  fi
  if grep -q 'The following tests FAILED' "$f"; then
    echo
    echo "failed in $(basename "$f" .log):"
    sed -n '/The following tests FAILED/,/^Errors while running/p' "$f" | grep -E '^[[:space:]]+[0-9]+ - ' || true
  fi
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$f" | tail -1 || true)
  [ -z "$line" ] && { failed=$((failed + 1)); continue; }
  n=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  k=$(sed -E 's/.*tests passed, ([0-9]+) tests failed.*/\1/' <<<"$line")
  total=$((total + n)); failed=$((failed + k))
done
rm -rf "$LOGS"
echo
echo "stage times (minutes:seconds; CPU: user + system of all the stage's processes):"
printf '%7s %7s   %s\n' wall CPU stage
printf '%s\n' "${TIMES[@]}"
printf '%7s %7s   %s\n' "$(mmss $SECONDS)" "$(mmss $(($(cpu_ticks) / TICKS)))" total
echo
[ $status -eq 0 ] && echo "all test stages passed" || echo "some test stage FAILED"
echo "ctest: $((total - failed)) passed, $failed failed"
echo "end-to-end runs under ASan+UBSan: $((${#E2E_RUNS[@]} - ${#E2E_FAILED[@]})) passed${E2E_FAILED:+, failed: ${E2E_FAILED[*]}}"
exit $status
