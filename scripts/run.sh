#!/usr/bin/env bash
# Sets up, builds and starts the main program, with the recording-server
# simulator playing the servers of the demo (tools/simulator/example.ini).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build
build/bin/zem_simulator -c tools/simulator/example.ini </dev/null >build/zem_simulator.log 2>&1 &
SIMULATOR_PID=$!
trap 'kill "$SIMULATOR_PID" 2>/dev/null || true' EXIT
echo "run: simulator started (log in build/zem_simulator.log)"
# Until the operator client's window exists, the smoke binary stands in.
build/bin/platform_base_tests
