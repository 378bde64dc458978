#!/usr/bin/env bash
# Configures and builds the tree into build/ (or $1), passing the rest to CMake.
# JOBS sets the parallelism (default: the number of processors);
# ZEM_BUILD_TARGET builds one target instead of everything.
set -euo pipefail
cd "$(dirname "$0")/.."
# Compiler cache hits across clones in other folders (CI clones afresh).
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
BUILD_DIR=${1:-build}; shift || true
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$BUILD_DIR" -j"${JOBS:-$(nproc)}" ${ZEM_BUILD_TARGET:+--target "$ZEM_BUILD_TARGET"}
