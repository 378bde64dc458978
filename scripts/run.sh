#!/usr/bin/env bash
# Sets up, builds and starts the operator client ZEM-C, with the
# recording-server simulator playing the demo's server: one server with 16
# cameras on 127.0.0.1:9000 that takes any login, so no password is stored
# anywhere. ZEM-C runs on a throw-away registry (build/demo-registry) seeded
# with the demo's settings: the group "Demo" with that server, connected at
# start, English, the 4x3 screen format; the 16 cameras show in a 4x4 layout.
#
# Without a display (no DISPLAY) ZEM-C runs in a virtual X display for
# ZEM_RUN_SECONDS (default 20) and is then ended as a desktop session ends
# it (SIGTERM: it saves its settings and shuts down). Further arguments go to
# ZEM-C (its options: ZEM-C -help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build

SIM_LOG=build/zem_simulator.log
build/bin/zem_simulator --port 9000 --cameras 16 </dev/null >"$SIM_LOG" 2>&1 &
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

# Without a sound device (no ALSA card, no PulseAudio or PipeWire server) the
# sound library would print a page of ALSA errors: sound is off instead.
if [ -z "${SDL_AUDIODRIVER:-}" ] && ! ls /dev/snd/pcm* >/dev/null 2>&1 && [ -z "${PULSE_SERVER:-}" ] &&
   ! { [ -n "${XDG_RUNTIME_DIR:-}" ] && { [ -S "$XDG_RUNTIME_DIR/pulse/native" ] || [ -S "$XDG_RUNTIME_DIR/pipewire-0" ]; }; }; then
  export SDL_AUDIODRIVER=dummy
  echo "run: no sound device; sound is off"
fi

export ZEM_REGISTRY_DIR=$PWD/build/demo-registry
rm -rf "$ZEM_REGISTRY_DIR"
mkdir -p "$ZEM_REGISTRY_DIR"
build/bin/zem_demo_seed --host 127.0.0.1 --port 9000

if [ -n "${DISPLAY:-}" ]; then
  build/bin/ZEM-C "$@"
else
  SECONDS_TO_RUN=${ZEM_RUN_SECONDS:-20}
  echo "run: no DISPLAY; ZEM-C runs in a virtual X display for $SECONDS_TO_RUN s"
  echo "run: (scripts/screenshot-zemc.sh saves a picture of its main window)"
  status=0
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1000x24" \
    timeout -s TERM "$SECONDS_TO_RUN" build/bin/ZEM-C "$@" || status=$?
  # 124: ended by the time-out's SIGTERM, the expected way here.
  if [ "$status" -ne 0 ] && [ "$status" -ne 124 ]; then
    echo "run: ZEM-C ended with status $status"
    exit "$status"
  fi
  echo "run: ZEM-C ran and shut down"
fi
