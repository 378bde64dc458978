#!/usr/bin/env bash
# Saves a picture of ZEM-C's main window connected to a simulated server with
# 16 cameras (the demo's settings) to $1, by default build/zemc-main-window.png
# (the picture of the docs, docs/images/zemc-main-window.png, is replaced only
# when named): the end-to-end test of the program, run in a virtual X display.
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=$(realpath -m "${1:-build/zemc-main-window.png}")
bash scripts/build.sh build >/dev/null
cd build/bin
ZEM_ZEMC_SCREENSHOT="$OUT" ZEM_ZEMC_UNDER_XVFB=1 QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy \
  xvfb-run -a -s "-screen 0 1600x1000x24" ./client_ui_app_tests \
  --gtest_filter=ZemcEndToEndTest.TheDemoConnectsUntouchedAndEveryCellShowsItsCamera
echo "screenshot-zemc: $OUT"
