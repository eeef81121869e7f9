#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The cubestrip authors
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each one
# for SECONDS seconds, seeded from the image corpus and from small images the
# build makes (the corpus is the folder CUBESTRIP_CORPUS_DIR names, when it
# is set). Exits non-zero when a target finds anything: a crash, a
# sanitizer report, a leak, an input slower than 10 s or one that takes more
# than 2 GB. The input that did it is left in build-fuzz/findings/.
#
#   fuzz/run.sh SECONDS [TARGET...]     TARGET: png jpeg tga bmp chain (default all)
#
# Needs clang and libclang-rt-14-dev (scripts/test.sh installs them).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${CUBESTRIP_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
CORPUS=${CUBESTRIP_CORPUS_DIR:-}
JOBS=$(nproc 2>/dev/null || echo 2)

if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]] || [ "$1" -lt 1 ]; then
    echo "usage: $0 SECONDS [png|jpeg|tga|bmp|chain ...]" >&2
    exit 2
fi
SECONDS_EACH=$1
shift
TARGETS=("$@")
[ ${#TARGETS[@]} -eq 0 ] && TARGETS=(png jpeg tga bmp chain)
for t in "${TARGETS[@]}"; do
    [ -f "$ROOT/fuzz/${t}_fuzzer.cpp" ] || { echo "No fuzz target '$t'" >&2; exit 2; }
done

find_tool() {
    for tool in "$@"; do
        if command -v "$tool" >/dev/null 2>&1; then
            command -v "$tool"
            return 0
        fi
    done
    return 1
}
CXX_BIN=$(find_tool clang++ clang++-14) || { echo "clang++ not found (install clang)" >&2; exit 1; }
CC_BIN=$(find_tool clang clang-14) || { echo "clang not found (install clang)" >&2; exit 1; }

mkdir -p "$BUILD"
# A clang without its sanitizer runtimes compiles the targets but cannot link them.
probe="$BUILD/libfuzzer-probe"
if ! printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }\n' |
    "$CXX_BIN" -fsanitize=fuzzer,address,undefined -x c++ - -o "$probe" 2>"$probe.log"; then
    cat "$probe.log" >&2
    echo "$CXX_BIN cannot link libFuzzer programs (install libclang-rt-14-dev)" >&2
    exit 1
fi
rm -f "$probe" "$probe.log"

CC=$CC_BIN CXX=$CXX_BIN cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCUBESTRIP_FUZZ=ON -DCUBESTRIP_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target make_fuzz_seeds "${TARGETS[@]/%/_fuzzer}" >/dev/null

SEEDS=$(mktemp -d "$BUILD/seeds.XXXXXX")
trap 'rm -rf "$SEEDS"' EXIT
"$BUILD/make_fuzz_seeds" "$SEEDS"
if [ -z "$CORPUS" ]; then
    echo "note: no image corpus (set CUBESTRIP_CORPUS_DIR to one); seeding from generated images only" >&2
elif [ ! -d "$CORPUS" ]; then
    echo "CUBESTRIP_CORPUS_DIR: no folder $CORPUS" >&2
    exit 1
fi

# The folders each target starts from; libFuzzer only ever writes to the first.
seed_dirs() {
    local kinds=("$1")
    [ "$1" = chain ] && kinds=(png jpeg tga bmp)
    for kind in "${kinds[@]}"; do
        echo "$SEEDS/$kind"
        [ -n "$CORPUS" ] && [ -d "$CORPUS/$kind" ] && echo "$CORPUS/$kind"
    done
    return 0
}

export UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
mkdir -p "$BUILD/findings" "$BUILD/logs"
failed=()
for t in "${TARGETS[@]}"; do
    mkdir -p "$BUILD/corpus/$t"
    log="$BUILD/logs/$t.log"
    mapfile -t dirs < <(seed_dirs "$t")
    echo "== ${t}_fuzzer for ${SECONDS_EACH}s"
    status=0
    # A PNG inflates up to about 1032:1 and its pixels can grow 32-fold on
    # decoding, so a legal 90 KB file may ask for a 2 GB pixmap; inputs of at
    # most 16 KB keep the decoded image near 540 MB and the whole conversion
    # under the memory limit. BMP and TGA stay small per input byte (TGA at
    # most 64 MB). Chunk names help the PNG mutations along.
    options=()
    case "$t" in
    png | chain) options=(-max_len=16384 -dict="$ROOT/fuzz/png.dict") ;;
    esac
    "$BUILD/${t}_fuzzer" -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -timeout=10 "${options[@]}" \
        -print_final_stats=1 -artifact_prefix="$BUILD/findings/$t-" \
        "$BUILD/corpus/$t" "${dirs[@]}" >"$log" 2>&1 || status=$?
    grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)' "$log" || true
    grep -E '^stat::number_of_executed_units' "$log" || true
    if [ $status -ne 0 ]; then
        echo "!! ${t}_fuzzer failed (exit $status); log: $log" >&2
        grep -E 'ERROR|SUMMARY|Test unit written|runtime error' "$log" | head -20 >&2 || true
        failed+=("$t")
    fi
done

if [ ${#failed[@]} -ne 0 ]; then
    echo "Fuzzing found problems in: ${failed[*]} (inputs in $BUILD/findings/)" >&2
    exit 1
fi
echo "Fuzzing found nothing in ${TARGETS[*]} (${SECONDS_EACH}s each)"
