#!/usr/bin/env bash
# Sets everything up, builds, and runs every test.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS"
