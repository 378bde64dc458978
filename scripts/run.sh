#!/usr/bin/env bash
# Sets up, builds and starts the main program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build
# Until the operator client's window exists, the smoke binary stands in.
exec build/bin/platform_base_tests
