# Shared by the end-to-end runs of the programs (scripts/e2e-*.sh), sourced:
# the set-up, the run's folder, the sanitizers' settings, waits, and the
# verdict.

# Goes to the tree's top, takes the build folder ($1, default build-asan:
# BUILD, its programs in BIN) and runs the calling script again inside a
# virtual X display of the given screen size, unless it already is.
e2e_setup() { # script screen [build]
  local script
  script=$(realpath "$1")
  cd "$(dirname "$script")/.."
  ROOT=$PWD
  BUILD=$(realpath "${3:-build-asan}")
  BIN=$BUILD/bin
  if [ -z "${ZEM_E2E_UNDER_XVFB:-}" ]; then
    ZEM_E2E_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 $2" bash "$script" "$BUILD"
  fi
}

# Makes the run's folder ($RUN) and points every sanitizer report there:
# AddressSanitizer (leaks included) and UBSan write one file per process
# instead of stderr, so that a report of any program of the run is seen.
e2e_start() { # name
  RUN=$(mktemp -d "/tmp/zem-e2e-$1-XXXXXX")
  export RUN
  local symbolizer
  symbolizer=$(command -v llvm-symbolizer-16 || command -v llvm-symbolizer || true)
  [ -n "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH=$symbolizer
  export ASAN_OPTIONS="log_path=$RUN/asan:detect_leaks=1:abort_on_error=0"
  export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan-system.supp:print_suppressions=0"
  export UBSAN_OPTIONS="log_path=$RUN/ubsan:print_stacktrace=1:halt_on_error=1"
  export QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy
  # Whatever the run started ends with it, also when it fails.
  trap 'kill $(jobs -p) 2>/dev/null || true' EXIT
  echo "e2e: $1 in $RUN"
}

e2e_fail() {
  echo "e2e: FAILED: $*" >&2
  e2e_reports || true
  echo "e2e: the run's folder is kept: $RUN" >&2
  exit 1
}

# Prints every sanitizer report of the run; false when there is one.
e2e_reports() {
  local found=0 f
  for f in "$RUN"/asan.* "$RUN"/ubsan.*; do
    [ -e "$f" ] || continue
    found=1
    echo "e2e: sanitizer report $f:" >&2
    head -c 20000 "$f" >&2
  done
  [ $found -eq 0 ]
}

# Ends the run: fails on any sanitizer report, else removes the folder.
e2e_finish() {
  e2e_reports || e2e_fail "sanitizer reports"
  echo "e2e: passed, no sanitizer report"
  rm -rf "$RUN"
}

# Waits until a line of the file matches the pattern (grep -E).
wait_for_line() { # file pattern seconds
  wait_for_count "$1" "$2" 1 "$3"
}

# Waits until at least n lines of the file match the pattern.
wait_for_count() { # file pattern n seconds
  local end=$((SECONDS + $4)) n
  while [ $SECONDS -lt $end ]; do
    # A file not written yet counts no line.
    n=$(grep -cE "$2" "$1" 2>/dev/null || true)
    [ "${n:-0}" -ge "$3" ] && return 0
    sleep 0.2
  done
  return 1
}

# Waits for a child of this shell to end; its status is in E2E_STATUS.
wait_for_exit() { # pid seconds
  local end=$((SECONDS + $2))
  while [ $SECONDS -lt $end ]; do
    if ! kill -0 "$1" 2>/dev/null; then
      E2E_STATUS=0
      wait "$1" || E2E_STATUS=$?
      return 0
    fi
    sleep 0.2
  done
  return 1
}
