#!/usr/bin/env bash
# ZEM-C end to end, the way an operator uses it, for the sanitizer build:
# two simulated servers (16 and 32 cameras), the demo's settings with both
# in the group "Demo", and about a minute of scripted use on a virtual X
# display with xdotool: display modes, a camera maximised and back, the
# cell's menu opened and closed and layouts chosen in it, the connect and
# volume dialogs opened and closed, the menu bar and the dome panel shown and
# hidden, an input alarm sent by a server, a snapshot, one server killed and
# started again on its ports, then the end a desktop session gives it
# (SIGTERM: it saves its settings and shuts down).
#
#   scripts/e2e-zemc.sh [BUILD_DIR]      (default build-asan)
#
# Every program of the run writes its AddressSanitizer and UBSan reports
# (leaks included) into the run's folder; the run fails on any report, on a
# program that died or ended badly, or when ZEM-C did not log in again on the
# restarted server. The run's folder is kept on failure. Needs xvfb-run and
# xdotool.
set -euo pipefail
source "$(dirname "$0")/e2e-common.sh"
e2e_setup "$0" 1600x1000x24 "$@"
e2e_start zemc

# Each server is a simulator of its own, so that one can be killed for real;
# their consoles read commands from FIFOs held open here.
declare -A SIM_PID SIM_PORT SIM_CONSOLE
start_simulator() { # name cameras port (0: any free pair)
  local name=$1 fd
  [ -p "$RUN/$name.in" ] || mkfifo "$RUN/$name.in"
  "$BIN/zem_simulator" --port "$3" --cameras "$2" <"$RUN/$name.in" >>"$RUN/$name.log" 2>&1 &
  SIM_PID[$name]=$!
  exec {fd}>"$RUN/$name.in"
  SIM_CONSOLE[$name]=$fd
  wait_for_count "$RUN/$name.log" "^ready" "$4" 30 || e2e_fail "simulator $name did not start"
  SIM_PORT[$name]=$(grep -oE 'video port [0-9]+' "$RUN/$name.log" | tail -1 | grep -oE '[0-9]+$')
}
start_simulator sima 16 0 1
start_simulator simb 32 0 1

export ZEM_REGISTRY_DIR=$RUN/registry
mkdir -p "$ZEM_REGISTRY_DIR"
"$BIN/zem_demo_seed" --port "${SIM_PORT[sima]}" --port "${SIM_PORT[simb]}" >"$RUN/seed.log" 2>&1 ||
  e2e_fail "the settings seed failed"

"$BIN/ZEM-C" >"$RUN/zemc.log" 2>&1 &
ZEMC=$!
alive() { kill -0 "$ZEMC" 2>/dev/null || e2e_fail "ZEM-C is gone (log: $(tail -5 "$RUN/zemc.log"))"; }
WIN=""
end=$((SECONDS + 120))
while [ $SECONDS -lt $end ]; do
  WIN=$(xdotool search --name '^ZUVIZ-IRUDUD-A$' 2>/dev/null | head -1 || true)
  [ -n "$WIN" ] && break
  alive
  sleep 0.2
done
[ -n "$WIN" ] || e2e_fail "ZEM-C's main window did not come"
step() { echo "e2e: $*"; alive; }
key() {
  alive
  xdotool windowfocus --sync "$WIN" 2>/dev/null || true
  xdotool key --clearmodifiers "$@"
  sleep 0.7
}
click() { # x y button [repeat]
  alive
  xdotool mousemove --sync "$1" "$2" click --repeat "${4:-1}" --delay 80 "$3"
  sleep 1
}
# The video area: the window's middle, and a point in its upper left part
# (a cell of every layout).
geometry() {
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$WIN")"
  MIDX=$((X + WIDTH / 2)); MIDY=$((Y + HEIGHT / 2))
  CELLX=$((X + WIDTH / 6)); CELLY=$((Y + HEIGHT / 4))
}
# The cell's menu at the window's middle, then the keys given.
cell_menu() {
  click "$MIDX" "$MIDY" 3
  key "$@"
}

step "waiting for both servers' logins"
wait_for_line "$RUN/sima.log" "logged-in user" 90 || e2e_fail "no login on the 16-camera server"
wait_for_line "$RUN/simb.log" "logged-in user" 90 || e2e_fail "no login on the 32-camera server"
sleep 3
geometry

step "display modes: full screen, preview, normal"
key ctrl+f
key ctrl+p
key ctrl+n
sleep 1
geometry
step "a camera maximised and back (double clicks on a cell)"
click "$CELLX" "$CELLY" 1 2
click "$CELLX" "$CELLY" 1 2
step "the cell's menu opened and closed"
cell_menu Escape
step "layouts chosen in the cell's menu (Display mode, then Layout)"
cell_menu Down Down Down Down Down Down Right Return
sleep 2
cell_menu Down Down Down Down Down Down Right Down Return
sleep 2
step "dialogs opened and closed: connect, volume"
key ctrl+c
sleep 1
key Escape
key ctrl+v
sleep 1
key Escape
step "menu bar, dome panel, stay on top: shown and hidden"
key ctrl+u
key ctrl+u
key ctrl+d
key ctrl+d
key ctrl+t
key ctrl+t
step "an input alarm from the 16-camera server"
echo "input main 1 on" >&"${SIM_CONSOLE[sima]}"
sleep 2
echo "input main 1 off" >&"${SIM_CONSOLE[sima]}"
sleep 1
step "a snapshot"
key ctrl+s
sleep 2
key Escape
step "the 32-camera server killed"
logins=$(grep -c "logged-in user" "$RUN/simb.log" || true)
kill -KILL "${SIM_PID[simb]}"
wait "${SIM_PID[simb]}" 2>/dev/null || true
fd=${SIM_CONSOLE[simb]}
exec {fd}>&-
sleep 6
step "the 32-camera server started again on its ports"
start_simulator simb 32 "${SIM_PORT[simb]}" 2
wait_for_count "$RUN/simb.log" "logged-in user" $((logins + 1)) 90 ||
  e2e_fail "ZEM-C did not log in again on the restarted server"
step "logged in again; the video goes on for a while"
sleep 8

step "the end of the session (SIGTERM)"
kill -TERM "$ZEMC"
wait_for_exit "$ZEMC" 120 || e2e_fail "ZEM-C did not end"
[ "$E2E_STATUS" -eq 0 ] || e2e_fail "ZEM-C ended with status $E2E_STATUS (log: $(tail -5 "$RUN/zemc.log"))"
for name in sima simb; do
  echo quit >&"${SIM_CONSOLE[$name]}"
  wait_for_exit "${SIM_PID[$name]}" 30 || e2e_fail "simulator $name did not end"
done
e2e_finish
