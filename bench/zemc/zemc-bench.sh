#!/usr/bin/env bash
# ZEM-C measured as the operator runs it: the recording-server simulator and
# the program on a virtual X display (Xvfb), N cameras of 4CIF H.264 at
# 25 frames per second in the main window. Over the measured seconds it reads
# the program's CPU (user + system, every thread, from /proc), per thread
# name, and the pictures the program drew (its own counter: SIGUSR1 makes it
# write "ZEM-C: pictures drawn N" to its error stream), and gives the CPU
# per shown picture. In the same run, on the same processors, the paced bare
# decode of the same streams (bench_display_path's BM_BareDecodePaced: the
# same pictures, decoded on as many threads when each would arrive) gives
# what decoding alone costs; the program's figure over it is what the
# program adds (that benchmark has 16, 64 and 256 cameras; other counts get
# no decode figure). RSS at the end is listed too.
#
#   bench/zemc/zemc-bench.sh [--build DIR] [--cameras "16 64"] [--modes "5 2"]
#                            [--seconds 30] [--warmup 15] [--cpus 0-1]
#
# Modes are the program's display modes (-display): 5 GDI, 2 the OpenGL
# YUV12 renderer (forced, since Xvfb's OpenGL is Mesa's llvmpipe). --cpus
# pins the program, the simulator and the decode to those processors
# (taskset). One server holds at most 32 cameras: above 32 the simulator
# plays several, and once the program is connected the bench chooses the
# 8 x 8 division in the main window's division box (xdotool), as the
# operator would, which shows the first 64 cameras. A benchmark, not a
# test: it prints a table and asserts nothing.
set -euo pipefail
cd "$(dirname "$0")/../.."
OPT_BUILD=build
OPT_CAMERAS="16 64"
OPT_MODES="5 2"
OPT_SECONDS=30
OPT_WARMUP=15
OPT_CPUS=""
# shellcheck source=bench/zemc/common.sh
. bench/zemc/common.sh
zb_options "[--build DIR] [--cameras \"16 64\"] [--modes \"5 2\"] [--seconds S] [--warmup S] [--cpus LIST]" "$@"
[ -n "$OPT_CPUS" ] && PIN=(taskset -c "$OPT_CPUS")
zb_check_programs bench_display_path
HZ=$(getconf CLK_TCK)

run_case() { # cameras mode
    local cameras=$1 mode=$2 p0 p1 t0 t1 rss decode
    zb_start_sim "$cameras"
    zb_start_x
    zb_start_zemc "$mode"
    if [ "$cameras" -gt 32 ]; then
        sleep 8
        zb_show_64_division
    fi
    sleep "$OPT_WARMUP"
    zb_threads "$ZB_ZEMC_PID" >"$ZB_WORK/t0"; p0=$(zb_pictures); t0=$(date +%s.%N)
    sleep "$OPT_SECONDS"
    zb_threads "$ZB_ZEMC_PID" >"$ZB_WORK/t1"; p1=$(zb_pictures); t1=$(date +%s.%N)
    rss=$(zb_rss_mb "$ZB_ZEMC_PID")
    zb_stop_zemc
    zb_stop_sim
    zb_stop_x

    # The paced bare decode of the same streams, on the same processors.
    "${PIN[@]}" "$BIN/bench_display_path" --picture=704x576 --camera_fps=25 --stream_seconds="$OPT_SECONDS" \
        --benchmark_filter="BM_BareDecodePaced/cameras:$cameras/" --benchmark_format=json \
        >"$ZB_WORK/decode.json" 2>/dev/null || true
    decode=$(grep -o '"cpu_us_per_frame": [0-9.e+]*' "$ZB_WORK/decode.json" | head -1 | awk '{printf "%.0f", $2}' || true)

    awk -v hz="$HZ" -v pics=$((p1 - p0)) -v secs="$(awk -v a="$t0" -v b="$t1" 'BEGIN {print b - a}')" \
        -v cameras="$cameras" -v mode="$mode" -v rss="$rss" -v decode="${decode:-0}" '
        FNR == NR { start[$1] = $3; next }
        { d = $3 - start[$1]; byname[$2] += d; total += d }
        END {
            us = pics > 0 ? total / hz * 1e6 / pics : 0
            over = decode > 0 ? (us / decode - 1) * 100 : 0
            printf("cameras %d, display mode %d: %.0f pictures/s, %.0f us CPU per picture (%.2f cores), paced bare decode %s us per picture: %+.0f%%; RSS %d MB\n", cameras, mode, pics / secs, us, total / hz / secs, decode, over, rss)
            for (n in byname) if (byname[n] > 0)
                printf("    %-20s %7.0f us per picture (%.2f cores)\n", n, byname[n] / hz * 1e6 / pics, byname[n] / hz / secs) | "sort -k2 -nr"
            close("sort -k2 -nr")
        }' "$ZB_WORK/t0" "$ZB_WORK/t1"
}

echo "zemc-bench: $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg), pinned to ${OPT_CPUS:-all}"
for cameras in $OPT_CAMERAS; do
    for mode in $OPT_MODES; do run_case "$cameras" "$mode"; done
done
