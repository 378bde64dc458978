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
OPT_BUILD=build
OPT_CAMERAS=16
OPT_RUNS=3
OPT_MODE=5
# shellcheck source=bench/zemc/common.sh
. bench/zemc/common.sh
zb_options "[--build DIR] [--cameras N] [--runs N] [--mode M]" "$@"
zb_check_programs

zb_start_sim "$OPT_CAMERAS"
zb_start_x
run() { # label options...
    local label=$1
    shift
    zb_start_zemc "$OPT_MODE" ZEM_STARTUP_TRACE=1 -- "$@"
    for _ in $(seq 600); do grep -q 'first picture' "$ZB_ZEMC_ERR" && break; sleep 0.05; done
    echo "== $label"
    grep 'ZEM-C start-up' "$ZB_ZEMC_ERR" | sed 's/^ZEM-C start-up: //'
    zb_stop_zemc
}
for ((i = 1; i <= OPT_RUNS; i++)); do run "-address, run $i" -address x; done
run "with the splash"
zb_stop_sim
zb_stop_x
