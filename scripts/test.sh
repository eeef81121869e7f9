#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The cubestrip authors
# SPDX-License-Identifier: MIT
# Sets everything up, builds, and runs every test; then runs them again built
# with AddressSanitizer and UndefinedBehaviorSanitizer on a shared library
# (build-asan/, GCC), runs the unit suite on a shared library built by clang
# (build-clang-shared/), runs the library's tests under ThreadSanitizer
# (build-tsan/), and gives each fuzz target 30 seconds (build-fuzz/, with
# clang). First of all it cross-builds the Windows program and runs its tests
# under wine (build-windows/), so the Linux suite can compare the two
# programs. Before all that it checks the formatting of every C++ file and the
# licence lines.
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

# The sanitizer build is also a shared-library build: the program runs on
# libcubestrip.so there (the tests reach inside the library through its
# internal archive).
ASAN_BUILD=${CUBESTRIP_ASAN_BUILD_DIR:-$ROOT/build-asan}
cmake -S "$ROOT" -B "$ASAN_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCUBESTRIP_SANITIZE=address \
    -DBUILD_SHARED_LIBS=ON -DCUBESTRIP_CORPUS_DIR="${CUBESTRIP_CORPUS_DIR:-}" >/dev/null
cmake --build "$ASAN_BUILD" -j "$JOBS"
UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir "$ASAN_BUILD" --output-on-failure -j "$JOBS" -LE large

# The shared library built by clang too: what one compiler exports and
# links, the other must as well. The unit suite and the program's tests run
# on it (the package tests ran above).
CLANG_BUILD=${CUBESTRIP_CLANG_BUILD_DIR:-$ROOT/build-clang-shared}
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$CLANG_BUILD" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
    -DCUBESTRIP_CORPUS_DIR="${CUBESTRIP_CORPUS_DIR:-}" >/dev/null
cmake --build "$CLANG_BUILD" -j "$JOBS"
ctest --test-dir "$CLANG_BUILD" --output-on-failure -j "$JOBS" -LE 'large|package'

# The library's tests under ThreadSanitizer, the eight-thread conversion
# among them; each test program runs whole, and any report fails it.
TSAN_BUILD=${CUBESTRIP_TSAN_BUILD_DIR:-$ROOT/build-tsan}
cmake -S "$ROOT" -B "$TSAN_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCUBESTRIP_SANITIZE=thread \
    -DCUBESTRIP_CORPUS_DIR="${CUBESTRIP_CORPUS_DIR:-}" >/dev/null
TSAN_TESTS=(LibraryThreadsTest OptionRunTest)
for source in "$ROOT"/tests/{runtime,stream,pixmap,codecs}/*Test.cpp; do
    TSAN_TESTS+=("$(basename "$source" .cpp)")
done
cmake --build "$TSAN_BUILD" -j "$JOBS" --target "${TSAN_TESTS[@]}"
for test in "${TSAN_TESTS[@]}"; do
    echo "ThreadSanitizer: $test"
    TSAN_OPTIONS="halt_on_error=1 exitcode=66" "$TSAN_BUILD/$test" --gtest_brief=1
done

"$ROOT/fuzz/run.sh" 30
