#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The cubestrip authors
# SPDX-License-Identifier: MIT
# Sets everything up, builds, and runs every test; then runs them again built
# with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/), and
# gives each fuzz target 30 seconds (build-fuzz/, with clang). First of all
# it cross-builds the Windows program and runs its tests under wine
# (build-windows/), so the Linux suite can compare the two programs. Before
# all that it checks the formatting of every C++ file and the licence lines.
# The tests labelled "large" (edge-8192 skies: about 4.5 GB of memory and
# minutes) are left out; run them with `ctest --test-dir build -L large`. The
# image corpus tests and replays run when CUBESTRIP_CORPUS_DIR names the
# corpus (the folder of manifest.tsv), and skip otherwise.
set -euo pipefail

# First the quick checks of the tree itself: every C++ file as .clang-format
# says (clang-format 14), and every file's licence readable by reuse.
source "$(dirname "${BASH_SOURCE[0]}")/packages.sh"
ensure_packages git clang-format-14 reuse
(
    cd "$(dirname "${BASH_SOURCE[0]}")/.."
    git ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 clang-format-14 --style=file --dry-run -Werror
    reuse lint >/dev/null || reuse lint
)

"$(dirname "${BASH_SOURCE[0]}")/build-windows.sh" --test

# clang and its sanitizer runtimes, for the fuzz targets.
CUBESTRIP_EXTRA_PACKAGES="${CUBESTRIP_EXTRA_PACKAGES:-} clang libclang-rt-14-dev"
# dpkg-dev, lintian and devscripts' hardening-check, for building and judging
# the Debian package; reuse, for the licence of every file.
CUBESTRIP_EXTRA_PACKAGES="$CUBESTRIP_EXTRA_PACKAGES dpkg-dev lintian devscripts reuse"
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh" -DCUBESTRIP_TESTS=ON -DCUBESTRIP_CORPUS_DIR="${CUBESTRIP_CORPUS_DIR:-}"

ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" -LE large

ASAN_BUILD=${CUBESTRIP_ASAN_BUILD_DIR:-$ROOT/build-asan}
cmake -S "$ROOT" -B "$ASAN_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCUBESTRIP_SANITIZE=ON \
    -DCUBESTRIP_CORPUS_DIR="${CUBESTRIP_CORPUS_DIR:-}" >/dev/null
cmake --build "$ASAN_BUILD" -j "$JOBS"
UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir "$ASAN_BUILD" --output-on-failure -j "$JOBS" -LE large

"$ROOT/fuzz/run.sh" 30
