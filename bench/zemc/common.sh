# Shared by the ZEM-C benchmarks of this folder (sourced, not run): the
# simulator with N cameras of 4CIF H.264 at 25 frames per second, a virtual
# X display of its own, ZEM-C connected to the simulator through the demo
# settings on a throw-away registry, and readings of the program from /proc.
#
# A script sets its options' defaults as OPT_<NAME> variables, sources this
# file and calls zb_options with its arguments; PIN is a command prefix
# (e.g. taskset) or empty. The functions set ZB_* variables and keep the
# processes they start in ZB_PIDS, which are ended on exit.

PIN=()
ZB_WORK=$(mktemp -d /tmp/zemc-bench-XXXXXX)
ZB_PIDS=()

zb_cleanup() {
    local p
    for p in "${ZB_PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$ZB_WORK"
}

# zb_options "USAGE" "$@": every "--name value" sets OPT_NAME (upper case,
# "-" made "_") where the script gave it a default; anything else prints
# the usage and ends with status 2. Then BIN is the build's bin folder.
zb_options() {
    local usage=$1 name
    shift
    while [ $# -gt 0 ]; do
        name=OPT_$(printf '%s' "${1#--}" | tr 'a-z-' 'A-Z_')
        if [[ "$1" != --* || $# -lt 2 ]] || ! declare -p "$name" >/dev/null 2>&1; then
            echo "usage: $0 $usage" >&2
            exit 2
        fi
        printf -v "$name" '%s' "$2"
        shift 2
    done
    BIN=$OPT_BUILD/bin
}

zb_check_programs() {
    local p
    for p in ZEM-C zem_simulator zem_demo_seed "$@"; do
        [ -x "$BIN/$p" ] || { echo "$0: $BIN/$p is missing (build with -DZEM_BENCH=ON)" >&2; exit 2; }
    done
}

zb_free_port() { # an even port for video with a free one after it
    local p
    for p in $(seq $((20000 + RANDOM % 20000 / 2 * 2)) 2 60000); do
        if ! (ss -Hltn "sport = :$p or sport = :$((p + 1))" | grep -q .); then echo "$p"; return; fi
    done
}

# zb_start_sim CAMERAS: the simulator with one server per 32 cameras,
# "bench1", "bench2", ... (ports in ZB_PORTS, ZB_SIM_PID); its console reads
# from file descriptor 7 (e.g. echo "restart bench1 3000" >&7).
zb_start_sim() {
    local cameras=$1 c s count port
    ZB_PORTS=()
    : >"$ZB_WORK/sim.ini"
    for ((s = 0; s * 32 < cameras; s++)); do
        count=$((cameras - s * 32 > 32 ? 32 : cameras - s * 32))
        port=$(zb_free_port)
        while [[ " ${ZB_PORTS[*]} " == *" $port "* ]]; do port=$((port + 2)); done
        ZB_PORTS+=("$port")
        {
            echo "[server bench$((s + 1))]"
            echo "port = $port"
            echo "audio_packet_ms = 0"
            echo "cameras = $count"
            for ((c = 0; c < count; c++)); do
                echo "camera.$c.size = 704x576"
                echo "camera.$c.codec = h264"
                echo "camera.$c.fps = 25"
                echo "camera.$c.max_fps = 25"
                echo "camera.$c.gop = 25"
                echo "camera.$c.clip_frames = 100"
            done
        } >>"$ZB_WORK/sim.ini"
    done
    rm -f "$ZB_WORK/sim.in"
    mkfifo "$ZB_WORK/sim.in"
    "${PIN[@]}" "$BIN/zem_simulator" -c "$ZB_WORK/sim.ini" <"$ZB_WORK/sim.in" >"$ZB_WORK/sim.out" 2>&1 &
    ZB_SIM_PID=$!
    ZB_PIDS+=("$ZB_SIM_PID")
    exec 7>"$ZB_WORK/sim.in"
}

zb_stop_sim() {
    echo quit >&7 || true
    exec 7>&-
    wait "$ZB_SIM_PID" 2>/dev/null || true
}

# zb_start_x: Xvfb on a free display (ZB_DISPLAY, ZB_X_PID).
zb_start_x() {
    rm -f "$ZB_WORK/display"
    Xvfb -displayfd 8 -screen 0 1600x1000x24 -nolisten tcp 8>"$ZB_WORK/display" 2>/dev/null &
    ZB_X_PID=$!
    ZB_PIDS+=("$ZB_X_PID")
    for _ in $(seq 200); do [ -s "$ZB_WORK/display" ] && break; sleep 0.05; done
    ZB_DISPLAY=:$(head -1 "$ZB_WORK/display")
}

zb_stop_x() {
    kill "$ZB_X_PID" 2>/dev/null || true
    wait "$ZB_X_PID" 2>/dev/null || true
}

# zb_start_zemc MODE [ENV=VALUE...] [-- OPTIONS...]: ZEM-C in display mode
# MODE (OpenGL forced in the OpenGL modes) on a fresh registry seeded for
# the simulator (ZB_ZEMC_PID; its error stream in ZB_ZEMC_ERR). Options
# default to "-address x" (no splash).
zb_start_zemc() {
    local mode=$1 force=0 envs=() options=(-address x)
    shift
    while [ $# -gt 0 ]; do
        if [ "$1" = -- ]; then shift; options=("$@"); break; fi
        envs+=("$1"); shift
    done
    [ "$mode" != 5 ] && force=1
    ZB_REGISTRY=$ZB_WORK/registry
    rm -rf "$ZB_REGISTRY"; mkdir -p "$ZB_REGISTRY"
    local seed=() p
    for p in "${ZB_PORTS[@]}"; do seed+=(--port "$p"); done
    ZEM_REGISTRY_DIR=$ZB_REGISTRY "$BIN/zem_demo_seed" "${seed[@]}" >/dev/null
    ZB_ZEMC_ERR=$ZB_WORK/zemc.err
    env DISPLAY="$ZB_DISPLAY" QT_QPA_PLATFORM=xcb ZEM_REGISTRY_DIR="$ZB_REGISTRY" ZEM_FORCE_OPENGL=$force \
        SDL_AUDIODRIVER=dummy "${envs[@]}" "${PIN[@]}" "$BIN/ZEM-C" "${options[@]}" -display "$mode" \
        >/dev/null 2>"$ZB_ZEMC_ERR" &
    ZB_ZEMC_PID=$!
    ZB_PIDS+=("$ZB_ZEMC_PID")
}

zb_stop_zemc() {
    kill -TERM "$ZB_ZEMC_PID" 2>/dev/null || true
    wait "$ZB_ZEMC_PID" 2>/dev/null || true
}

# Thread id, name (digits at its end made N, spaces _) and CPU clock ticks
# (user + system) of every thread of a process.
zb_threads() {
    local f s rest name
    for f in /proc/$1/task/*/stat; do
        s=$(cat "$f" 2>/dev/null) || continue
        name=${s#*(}; name=${name%)*}; rest=${s##*) }
        # shellcheck disable=SC2086
        set -- $rest
        name=$(printf '%s' "$name" | tr ' ' '_' | sed 's/[0-9][0-9]*$/N/')
        echo "${f//[!0-9]/} $name $(( ${12} + ${13} ))"
    done
}

# The program's own count of pictures drawn, asked for now (SIGUSR1).
zb_pictures() {
    local before
    before=$(grep -c 'pictures drawn' "$ZB_ZEMC_ERR" || true)
    kill -USR1 "$ZB_ZEMC_PID"
    for _ in $(seq 200); do
        [ "$(grep -c 'pictures drawn' "$ZB_ZEMC_ERR" || true)" -gt "$before" ] && break
        sleep 0.05
    done
    grep 'pictures drawn' "$ZB_ZEMC_ERR" | tail -1 | awk '{print $4 + 0}'
}

# The main window lays out the first server's cameras at login; the
# operator shows 64 at once with the division box's 8 x 8 button, the last
# of its first column (24-pixel buttons from (11, 275) of the window's
# client area, under the menu bar), which this clicks with xdotool.
zb_show_64_division() {
    local w
    w=$(DISPLAY=$ZB_DISPLAY xdotool search --onlyvisible --pid "$ZB_ZEMC_PID" 2>/dev/null | head -1)
    if [ -z "$w" ]; then
        echo "$0: the main window was not found" >&2
        return
    fi
    DISPLAY=$ZB_DISPLAY xdotool mousemove --window "$w" 23 550 click 1
}

zb_rss_mb() { awk '/VmRSS/ {print int($2 / 1024)}' "/proc/$1/status"; }

trap zb_cleanup EXIT
