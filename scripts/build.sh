#!/usr/bin/env bash
# Configures and builds the tree into build/ (or $1), passing the rest to CMake.
# JOBS sets the parallelism (default: the number of processors);
# ZEM_BUILD_TARGET builds one target instead of everything; CC and CXX choose
# the compilers.
set -euo pipefail
cd "$(dirname "$0")/.."
# Compiler cache hits across clones in other folders (CI clones afresh).
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
BUILD_DIR=${1:-build}; shift || true
# CC and CXX (when set) choose the compilers; a build folder configured with
# other ones is started afresh (CMake keeps the first compilers it found).
COMPILERS=()
if [ -n "${CXX:-}" ]; then
  if [ -f "$BUILD_DIR/CMakeCache.txt" ] &&
    ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=\(.*/\)\?$CXX\$" "$BUILD_DIR/CMakeCache.txt"; then
    rm -rf "$BUILD_DIR/CMakeCache.txt" "$BUILD_DIR/CMakeFiles"
  fi
  COMPILERS=(-DCMAKE_C_COMPILER="${CC:-cc}" -DCMAKE_CXX_COMPILER="$CXX")
fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${COMPILERS[@]}" "$@" >/dev/null
cmake --build "$BUILD_DIR" -j"${JOBS:-$(nproc)}" ${ZEM_BUILD_TARGET:+--target "$ZEM_BUILD_TARGET"}
