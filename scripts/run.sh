#!/usr/bin/env bash
# Sets up, builds and starts the main program, with the recording-server
# simulator playing the servers of the demo (tools/simulator/example.ini,
# its first server "yard" with 16 cameras).
#
# Until the operator client's main window exists, the live view
# (tools/liveview) stands in for it: the client core connected to "yard",
# its 16 cameras live in a window. Without a display (no DISPLAY) it runs in
# a virtual X display, saves a screenshot to build/liveview.png once every
# camera shows a picture, and ends. Further arguments go to zem_liveview.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build

SIM_LOG=build/zem_simulator.log
build/bin/zem_simulator -c tools/simulator/example.ini --cameras 16 </dev/null >"$SIM_LOG" 2>&1 &
SIMULATOR_PID=$!
trap 'kill "$SIMULATOR_PID" 2>/dev/null || true' EXIT
# The simulator says "ready" once it listens on its ports.
for _ in $(seq 1 100); do
  grep -q '^ready' "$SIM_LOG" 2>/dev/null && break
  kill -0 "$SIMULATOR_PID" 2>/dev/null || { echo "run: the simulator did not start:"; cat "$SIM_LOG"; exit 1; }
  sleep 0.1
done
grep -q '^ready' "$SIM_LOG" || { echo "run: the simulator is not ready (log in $SIM_LOG)"; exit 1; }
echo "run: simulator started (log in $SIM_LOG)"

# The demo server's operator login (example.ini); the password goes through
# the environment, never the command line.
export ZEM_LIVEVIEW_PASSWORD=secret
LIVEVIEW=(build/bin/zem_liveview --host 127.0.0.1 --port 9000 --user operator --cameras 16)
if [ -n "${DISPLAY:-}" ]; then
  "${LIVEVIEW[@]}" "$@"
else
  echo "run: no DISPLAY; the live view runs in a virtual X display and saves build/liveview.png"
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" \
    "${LIVEVIEW[@]}" --screenshot build/liveview.png "$@"
fi
