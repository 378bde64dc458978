#!/usr/bin/env bash
# ZEMX_ARCHIVE end to end, the way an operator uses it, for the sanitizer
# build: a small archive in the run's folder (an index folder and two storage
# locations of 16 and 32 MB, three chunks in all), a registry of the run's
# own, and three starts of the tool on a virtual X display driven with
# xdotool:
#
#   1. build and check: the regional settings of a first start, the archive
#      type chosen (server), the start-up wizard left without an archive,
#      the index folder picked in the folder dialog, the new-path wizard with
#      paths of one's own, two locations added and sized in the list, the
#      build wizard (build, check, fast preallocation), the repair page's
#      check of the archive, then OK;
#   2. repair: the index damaged by a few bytes, so the tool no longer reads
#      it at start (the start-up wizard comes instead of the settings
#      window); the repair page's check, a repair of the index, the report
#      shown and closed, then Cancel;
#   3. check after the repair: the archive opens at start again (the
#      settings window comes straight away), the repair page's check, then
#      Escape.
#
#   scripts/e2e-archive.sh [BUILD_DIR]      (default build-asan)
#
# The tool writes its AddressSanitizer and UBSan reports (leaks included)
# into the run's folder; the run fails on any report, on a start that did
# not end with status 0, on a window that did not come, or on an archive
# whose files are not what the build made. The run's folder is kept on
# failure. Needs xvfb-run and xdotool.
set -euo pipefail
source "$(dirname "$0")/e2e-common.sh"
e2e_setup "$0" 1280x1024x24 "$@"
e2e_start archive

export ZEM_REGISTRY_DIR=$RUN/registry
ARCHIVE=$RUN/archive
INDEX=$ARCHIVE/index LOC1=$ARCHIVE/loc1 LOC2=$ARCHIVE/loc2
CHUNK_BYTES=$((16 * 1024 * 1024))
# The operator made the index folder beforehand: the folder dialog picks
# folders that exist.
mkdir -p "$ZEM_REGISTRY_DIR" "$INDEX"
# Where the tool registers a server archive (instance 0).
ARCHIVES_KEY='HKLM\Software\KESTRO\Zemora-S\2.0\archives'

TOOL="" TOOL_LOG=/dev/null
start_tool() { # name [options]
  local name=$1
  shift
  # Started in the run's folder: the folder dialog opens there.
  (cd "$RUN" && exec "$BIN/ZEMX_ARCHIVE" "$@") >"$RUN/$name.log" 2>&1 &
  TOOL=$!
  TOOL_LOG=$RUN/$name.log
}
alive() {
  kill -0 "$TOOL" 2>/dev/null || e2e_fail "the tool is gone (log: $(tail -5 "$TOOL_LOG"))"
}
step() { echo "e2e: $*"; }

# The tool's mapped windows, "id name" a line. Its windows without a title
# of their own (the type chooser, the message boxes) carry the program's
# name.
windows() {
  local w
  for w in $(xdotool search --onlyvisible --class '^ZEMX_ARCHIVE$' 2>/dev/null || true); do
    echo "$w $(xdotool getwindowname "$w" 2>/dev/null || true)"
  done
}
# Waits for a mapped window of the tool with one of the names (grep -E,
# whole name); WIN is its id, WIN_NAME its name.
wait_window() { # names-pattern [seconds]
  local end=$((SECONDS + ${2:-60})) line
  while [ $SECONDS -lt $end ]; do
    alive
    line=$(windows | grep -E "^[0-9]+ ($1)\$" | head -1 || true)
    if [ -n "$line" ]; then
      WIN=${line%% *}
      WIN_NAME=${line#* }
      return 0
    fi
    sleep 0.2
  done
  e2e_fail "no window '$1' came (windows: $(windows | tr '\n' ';'))"
}
wait_gone() { # window id
  local end=$((SECONDS + 60))
  while [ $SECONDS -lt $end ]; do
    windows | grep -q "^$1 " || return 0
    alive
    sleep 0.2
  done
  e2e_fail "window $1 did not close"
}
# Waits until the tool has settled: its GUI thread asleep (not running, not
# in a disk wait) and without CPU time spent over 0.6 s. The wizards' runs
# start 250 ms after their page shows and run on the GUI thread, so a
# settled tool has finished the run its page started. (Other threads, such
# as the folder dialog's file system readers, do not count.)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$TOOL/task/$TOOL/stat" 2>/dev/null || echo 0; }
gui_state() { awk '{print $3}' "/proc/$TOOL/task/$TOOL/stat" 2>/dev/null || echo X; }
wait_settled() {
  local end=$((SECONDS + 60)) quiet=0 last now
  last=$(cpu_ticks)
  while [ $SECONDS -lt $end ]; do
    sleep 0.15
    alive
    now=$(cpu_ticks)
    if [ "$now" -le "$((last + 1))" ] && [ "$(gui_state)" = S ]; then
      quiet=$((quiet + 1))
      [ $quiet -ge 4 ] && return 0
    else
      quiet=0
    fi
    last=$now
  done
  e2e_fail "the tool did not settle"
}
# No question of the tool is open (a "Cancel operation ?" would mean a run
# was still going when its page was left).
no_question() {
  ! windows | grep -qE '^[0-9]+ ZEMX_ARCHIVE$' ||
    e2e_fail "an unexpected message box is open during $1"
}
# Mouse and keys, on a point of a window (relative to it).
click() { # window x y
  alive
  xdotool mousemove --window "$1" "$2" "$3" click 1
  wait_settled
}
key() { # window keys...
  local w=$1
  shift
  alive
  xdotool windowfocus --sync "$w" 2>/dev/null || true
  xdotool key --clearmodifiers "$@"
  wait_settled
}
# The last action of a start: the tool ends on it, so nothing to wait for.
click_to_end() { # window x y
  alive
  xdotool mousemove --window "$1" "$2" "$3" click 1
}
# Typed text goes before the key that follows it, in order: no wait.
type_text() { # window text
  alive
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool type --delay 10 "$2"
}

# The settings window (520 x 424): its tabs, the build page's controls
# (the list's rows are 21 pixels high) and the repair page's button.
BUILD_TAB=(30 52) REPAIR_TAB=(116 52) INDEX_BROWSE=(485 83) ADD_PATH=(88 291) BUILD=(450 291)
SIZE_X=368 ROW0_Y=131 ROW_HEIGHT=21 REPAIR=(450 347) OK=(369 395) CANCEL=(465 395)
# The wizards (500 x 380): the Next/OK button, a page's second choice
# (paths of one's own), the check box of the fast allocation page.
NEXT=(339 353) SECOND_CHOICE=(60 191) FAST_ALLOCATION=(60 123)
# The type chooser's first choice (the server's archive).
SERVER_TYPE=(60 80)

add_location() { # row path megabytes
  click "$SETTINGS" "${ADD_PATH[@]}"
  type_text "$SETTINGS" "$2"
  key "$SETTINGS" Return
  click "$SETTINGS" $SIZE_X $((ROW0_Y + $1 * ROW_HEIGHT))
  key "$SETTINGS" ctrl+a
  type_text "$SETTINGS" "$3"
  key "$SETTINGS" Return
}
wizard_next() { # what
  click "$WIZARD" "${NEXT[@]}"
  no_question "$1"
}
wait_for_file() { # path seconds
  local end=$((SECONDS + $2))
  while [ $SECONDS -lt $end ]; do
    [ -e "$1" ] && return 0
    alive
    sleep 0.2
  done
  e2e_fail "$1 did not appear"
}
registered_path() {
  "$BIN/platform_reg_helper" get "$ARCHIVES_KEY" path 2>/dev/null || true
}
end_tool() { # how
  wait_for_exit "$TOOL" 120 || e2e_fail "the tool did not end after $1"
  [ "$E2E_STATUS" -eq 0 ] || e2e_fail "the tool ended with status $E2E_STATUS after $1 (log: $(tail -5 "$TOOL_LOG"))"
}

# --- 1. build and check -----------------------------------------------------

step "first start: regional settings, the archive type"
start_tool build
wait_window 'Regional settings' 120
key "$WIN" Return
wait_gone "$WIN"
wait_window 'ZEMX_ARCHIVE'
click "$WIN" "${SERVER_TYPE[@]}"
key "$WIN" Return
step "the start-up wizard: no archive now"
wait_window 'Archive wizard'
WIZARD=$WIN
wizard_next "the start-up wizard"
wizard_next "the start-up wizard's end"
wait_gone "$WIZARD"

step "the index folder picked in the folder dialog"
wait_window 'ARCHIVE ZM-S'
SETTINGS=$WIN
click "$SETTINGS" "${INDEX_BROWSE[@]}"
wait_window 'Find Directory'
type_text "$WIN" "${INDEX#"$RUN"/}"
key "$WIN" Return
step "the new-path wizard: paths of one's own, preallocated"
wait_window 'Archive wizard'
WIZARD=$WIN
click "$WIZARD" "${SECOND_CHOICE[@]}"
wizard_next "the new-path wizard"
wizard_next "the archive type page"
wizard_next "the new-path wizard's end"
wait_gone "$WIZARD"

step "two storage locations of 16 and 32 MB"
add_location 0 "$LOC1" 16
add_location 1 "$LOC2" 32

step "the build wizard: build"
click "$SETTINGS" "${BUILD[@]}"
wait_window 'Archive wizard'
WIZARD=$WIN
end=$((SECONDS + 60))
while [ "$(registered_path)" != "$INDEX" ] && [ $SECONDS -lt $end ]; do
  alive
  sleep 0.2
done
[ "$(registered_path)" = "$INDEX" ] || e2e_fail "the build did not register the archive (registered: '$(registered_path)')"
wait_settled
step "the build wizard: check"
wizard_next "the build run"
step "the build wizard: fast preallocation"
wizard_next "the check run"
click "$WIZARD" "${FAST_ALLOCATION[@]}"
wizard_next "the fast allocation page"
wait_for_file "$LOC1/chunk_000000.dat" 60
wait_for_file "$LOC2/chunk_000001.dat" 60
wait_settled
# Enter, as an operator goes on after a run: Next, though the page before
# had its box focused.
key "$WIZARD" Return
no_question "the preallocation run"
wizard_next "the build wizard's end"
wait_gone "$WIZARD"

step "the repair page's check of the new archive"
click "$SETTINGS" "${REPAIR_TAB[@]}"
step "OK: the settings are the archive's, the tool ends"
click_to_end "$SETTINGS" "${OK[@]}"
end_tool "OK"

for f in "$INDEX/archive.idx" "$INDEX/archive.layout" "$LOC1/zemx_location.id" "$LOC2/zemx_location.id"; do
  [ -s "$f" ] || e2e_fail "the build did not make $f"
done
for f in "$LOC1/chunk_000000.dat" "$LOC2/chunk_000000.dat" "$LOC2/chunk_000001.dat"; do
  [ "$(stat -c %s "$f" 2>/dev/null || echo 0)" -eq $CHUNK_BYTES ] || e2e_fail "$f is not one whole chunk"
done
[ ! -e "$LOC1/chunk_000001.dat" ] && [ ! -e "$LOC2/chunk_000002.dat" ] || e2e_fail "more chunks than the sizes asked"

# --- 2. repair ----------------------------------------------------------------

step "the index damaged by four bytes in its middle"
size=$(stat -c %s "$INDEX/archive.idx")
printf '\336\255\276\357' | dd of="$INDEX/archive.idx" bs=1 seek=$((size / 2)) conv=notrunc status=none
cp "$INDEX/archive.idx" "$RUN/archive.idx.damaged"

step "second start (server archive): the damaged index does not read"
start_tool repair -server
wait_window 'Archive wizard|ARCHIVE ZM-S'
[ "$WIN_NAME" = "Archive wizard" ] || e2e_fail "the tool opened the damaged archive as sound"
WIZARD=$WIN
wizard_next "the start-up wizard"
wizard_next "the start-up wizard's end"
wait_gone "$WIZARD"
wait_window 'ARCHIVE ZM-S'
SETTINGS=$WIN
step "the repair page's check, then the repair of the index"
click "$SETTINGS" "${REPAIR_TAB[@]}"
click "$SETTINGS" "${REPAIR[@]}"
wait_window 'ZEMX_ARCHIVE'
step "the repair's message: its report shown"
click "$WIN" 40 40
key "$WIN" Return
wait_window 'Report'
key "$WIN" Escape
wait_gone "$WIN"
cmp -s "$INDEX/archive.idx" "$RUN/archive.idx.damaged" && e2e_fail "the repair left the damaged index as it was"
step "Cancel: the tool ends"
click_to_end "$SETTINGS" "${CANCEL[@]}"
end_tool "Cancel"

# --- 3. check after the repair ------------------------------------------------

step "third start: the repaired archive opens"
start_tool check -server
wait_window 'Archive wizard|ARCHIVE ZM-S'
[ "$WIN_NAME" = "ARCHIVE ZM-S" ] || e2e_fail "the repaired archive does not open (the start-up wizard came)"
SETTINGS=$WIN
step "the repair page's check of the repaired archive"
click "$SETTINGS" "${REPAIR_TAB[@]}"
click "$SETTINGS" "${BUILD_TAB[@]}"
step "Escape: the tool ends"
xdotool windowfocus --sync "$SETTINGS" 2>/dev/null || true
xdotool key --clearmodifiers Escape
end_tool "Escape"
for f in "$LOC1/chunk_000000.dat" "$LOC2/chunk_000000.dat" "$LOC2/chunk_000001.dat"; do
  [ "$(stat -c %s "$f" 2>/dev/null || echo 0)" -eq $CHUNK_BYTES ] || e2e_fail "$f did not survive the repair"
done
e2e_finish
