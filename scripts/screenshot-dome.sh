#!/usr/bin/env bash
# Takes the screenshots of the dome windows in docs/ under a virtual X display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh build
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1000x24" build/bin/zem_dome_ui_screenshot docs/images
echo "saved docs/images/dome-*.png"
