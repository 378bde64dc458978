#!/usr/bin/env bash
# Takes the screenshots of the archive tool in docs/ under a virtual X display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh build
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x960x24" build/bin/zem_archive_screenshot docs/images
echo "saved docs/images/archive-*.png"
