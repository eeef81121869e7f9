#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The cubestrip authors
# SPDX-License-Identifier: MIT
# Rebuilds make_layout and cubestrip, redraws docs/layout-cross.png and runs
# cubestrip on it to make docs/layout-strip.png; draws the horizontal cross
# that folds into it, docs/layout-cross-horizontal.png. The drawing is integer-only,
# so the same sources give the same bytes.
# Builds into $CUBESTRIP_BUILD_DIR, else build/ (configured as Release when new).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${CUBESTRIP_BUILD_DIR:-$ROOT/build}
JOBS=$(nproc 2>/dev/null || echo 2)

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$BUILD" --target make_layout cubestrip -j "$JOBS"

# cubestrip resolves relative paths against its own folder, so it gets an
# absolute one. The pictures are made aside and copied in only when both exist.
WORK=$(cd "$(mktemp -d)" && pwd)
trap 'rm -rf "$WORK"' EXIT
"$BUILD/make_layout" "$WORK/layout.png"
"$BUILD/make_layout" --horizontal "$WORK/layout-horizontal.png"
"$BUILD/cubestrip" "$WORK/layout.png" >/dev/null
cp "$WORK/layout.png" "$ROOT/docs/layout-cross.png"
cp "$WORK/layout-horizontal.png" "$ROOT/docs/layout-cross-horizontal.png"
cp "$WORK/layout_strip.png" "$ROOT/docs/layout-strip.png"
echo "Wrote docs/layout-cross.png, docs/layout-cross-horizontal.png and docs/layout-strip.png"
