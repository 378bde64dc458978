#!/usr/bin/env bash
# Where ZEM-C's start-up goes: the program started against the simulator on
# a virtual X display with ZEM_STARTUP_TRACE=1, which makes it write
# "ZEM-C start-up: <ms since the process started> <step>" for each step,
# the main window's showing and the first picture drawn. Runs --runs times
# with -address (no splash) and once with the splash, and prints the lines.
#
#   bench/zemc/zemc-startup.sh [--build DIR] [--cameras 16] [--runs 3] [--mode 5]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=build
CAMERAS=16
RUNS=3
MODE=5
while [ $# -gt 0 ]; do
    case "$1" in
    --build) BUILD=$2; shift 2 ;;
    --cameras) CAMERAS=$2; shift 2 ;;
    --runs) RUNS=$2; shift 2 ;;
    --mode) MODE=$2; shift 2 ;;
    *) echo "usage: $0 [--build DIR] [--cameras N] [--runs N] [--mode M]" >&2; exit 2 ;;
    esac
done
BIN=$BUILD/bin
PIN=()
# shellcheck source=bench/zemc/common.sh
. bench/zemc/common.sh
trap zb_cleanup EXIT
zb_check_programs

zb_start_sim "$CAMERAS"
zb_start_x
run() { # label options...
    local label=$1
    shift
    zb_start_zemc "$MODE" ZEM_STARTUP_TRACE=1 -- "$@"
    for _ in $(seq 600); do grep -q 'first picture' "$ZB_ZEMC_ERR" && break; sleep 0.05; done
    echo "== $label"
    grep 'ZEM-C start-up' "$ZB_ZEMC_ERR" | sed 's/^ZEM-C start-up: //'
    zb_stop_zemc
}
for ((i = 1; i <= RUNS; i++)); do run "-address, run $i" -address x; done
run "with the splash"
zb_stop_sim
zb_stop_x
