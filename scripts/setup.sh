#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The cubestrip authors
# SPDX-License-Identifier: MIT
# Installs what a fresh Debian machine lacks (when run as root) and builds
# cubestrip in release mode into build/. Sourced by run.sh and test.sh.
# Extra Debian packages may be named in CUBESTRIP_EXTRA_PACKAGES.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${CUBESTRIP_BUILD_DIR:-$ROOT/build}
JOBS=$(nproc 2>/dev/null || echo 2)

source "$ROOT/scripts/packages.sh"

ensure_packages cmake make g++ libpng-dev libjpeg62-turbo-dev zlib1g-dev libgtest-dev man-db groff-base pkg-config ${CUBESTRIP_EXTRA_PACKAGES:-}

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$BUILD" -j "$JOBS"
