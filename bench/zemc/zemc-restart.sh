#!/usr/bin/env bash
# ZEM-C's memory over a long run with a server that restarts: the simulator
# with N cameras of 4CIF H.264 at 25 frames per second, ZEM-C in GDI mode on
# a virtual X display, and every --every seconds the server drops everything
# and listens again 3 s later (the simulator's "restart" command), so the
# program loses and rebuilds the connection, its cameras' streams and
# decoders. Prints one line per sample: minutes, RSS, threads, open files,
# pictures drawn. RSS should level off: the last samples stay within a few
# MB of each other.
#
#   bench/zemc/zemc-restart.sh [--build DIR] [--cameras 16] [--minutes 30]
#                              [--every 60] [--sample 60] [--mode 5]
set -euo pipefail
cd "$(dirname "$0")/../.."
OPT_BUILD=build
OPT_CAMERAS=16
OPT_MINUTES=30
OPT_EVERY=60
OPT_SAMPLE=60
OPT_MODE=5
# shellcheck source=bench/zemc/common.sh
. bench/zemc/common.sh
zb_options "[--build DIR] [--cameras N] [--minutes M] [--every S] [--sample S] [--mode M]" "$@"
zb_check_programs

zb_start_sim "$OPT_CAMERAS"
zb_start_x
zb_start_zemc "$OPT_MODE"
# The program answers the counter's signal once it is up.
sleep 20
start=$(date +%s)
end=$((start + OPT_MINUTES * 60))
next_restart=$((start + OPT_EVERY))
next_sample=$start
echo "minutes rss_mb threads fds pictures"
while [ "$(date +%s)" -lt "$end" ]; do
    now=$(date +%s)
    if [ "$now" -ge "$next_sample" ]; then
        printf '%5.1f %6d %7d %4d %9d\n' "$(awk -v a="$start" -v b="$now" 'BEGIN {print (b - a) / 60}')" \
            "$(zb_rss_mb "$ZB_ZEMC_PID")" "$(ls /proc/$ZB_ZEMC_PID/task | wc -l)" \
            "$(ls /proc/$ZB_ZEMC_PID/fd | wc -l)" "$(zb_pictures)"
        next_sample=$((next_sample + OPT_SAMPLE))
    fi
    if [ "$now" -ge "$next_restart" ]; then
        echo "restart bench1 3000" >&7
        next_restart=$((next_restart + OPT_EVERY))
    fi
    sleep 1
done
zb_stop_zemc
zb_stop_sim
zb_stop_x
