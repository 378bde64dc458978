#!/usr/bin/env bash
# Sets up, builds and runs every test: the main build's CTest run, the
# sanitizer builds of platform/, framework/, the video path of client/media
# and client/display, and a bounded fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
JOBS=$(nproc)
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy

status=0
step() { echo; echo "=== $*"; }
LOGS=$(mktemp -d)
# Runs ctest in a build folder, keeping its output to add up the totals.
run_ctest() {
  local dir=$1; shift
  ( cd "$dir" && ctest --output-on-failure -j"$JOBS" --timeout 300 "$@" ) 2>&1 | tee "$LOGS/$dir.log"
  return "${PIPESTATUS[0]}"
}

step "main build"
bash scripts/build.sh build -DZEM_BENCH=ON
run_ctest build || status=1

step "ASan+UBSan build of platform/, framework/, the video path and client/display"
bash scripts/build.sh build-asan -DZEM_SANITIZE=address -DZEM_ONLY_BASE=ON -DZEM_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 run_ctest build-asan || status=1

step "TSan build of platform/, framework/, the video path and client/display"
bash scripts/build.sh build-tsan -DZEM_SANITIZE=thread -DZEM_ONLY_BASE=ON -DZEM_BENCH=OFF
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan-qt.supp \
  run_ctest build-tsan -L tsan || status=1

step "bounded fuzz run"
bash scripts/fuzz.sh "${FUZZ_SECONDS:-20}" || status=1

# Totals of the three CTest runs, in the plain form "N passed, N failed".
total=0; failed=0
for f in "$LOGS"/*.log; do
  line=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$f" | tail -1 || true)
  [ -z "$line" ] && { failed=$((failed + 1)); continue; }
  n=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$line")
  k=$(sed -E 's/.*tests passed, ([0-9]+) tests failed.*/\1/' <<<"$line")
  total=$((total + n)); failed=$((failed + k))
done
rm -rf "$LOGS"
echo
[ $status -eq 0 ] && echo "all test stages passed" || echo "some test stage FAILED"
echo "ctest: $((total - failed)) passed, $failed failed"
exit $status
