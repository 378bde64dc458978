#!/usr/bin/env bash
# Sets up, builds and runs every test: the main build's CTest run, the
# sanitizer builds of platform/, framework/ and the video path of client/media,
# and a bounded fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
JOBS=$(nproc)
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy

status=0
step() { echo; echo "=== $*"; }

step "main build"
bash scripts/build.sh build -DZEM_BENCH=ON
( cd build && ctest --output-on-failure -j"$JOBS" --timeout 300 ) || status=1

step "ASan+UBSan build of platform/, framework/ and the video path"
bash scripts/build.sh build-asan -DZEM_SANITIZE=address -DZEM_ONLY_BASE=ON -DZEM_BENCH=OFF
( cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --output-on-failure -j"$JOBS" --timeout 300 ) || status=1

step "TSan build of platform/, framework/ and the video path"
bash scripts/build.sh build-tsan -DZEM_SANITIZE=thread -DZEM_ONLY_BASE=ON -DZEM_BENCH=OFF
( cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --output-on-failure -j"$JOBS" --timeout 300 -L tsan ) || status=1

step "bounded fuzz run"
bash scripts/fuzz.sh "${FUZZ_SECONDS:-20}" || status=1

echo
[ $status -eq 0 ] && echo "all test stages passed" || echo "some test stage FAILED"
exit $status
