#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The cubestrip authors
# SPDX-License-Identifier: MIT
# Builds cubestrip (release) with the benchmark option, which also builds the
# yardstick `bound` (bench/bound.c) and the cross generator `make_cross`
# (bench/MakeCross.cpp), generates crosses and prints the time and memory
# ratios. ImageMagick and libvips get rows of their own when they are
# installed, and the Windows program (build-windows/cubestrip.exe, from
# scripts/build-windows.sh) under wine one against the Linux program when
# both are there. The JPEG row converts a JPEG cross (quality 90, 4:2:0,
# made by libjpeg-turbo's cjpeg from the BMP cross) against djpeg's decode
# plus the conversion of that decode. Arguments go to compare.py, e.g.
#   bench/compare.sh --edges 512 1024 2048 4096 --rounds 7
#   bench/compare.sh --edges 4096 8192 --formats bmp --factors 1 --rounds 3
#   bench/compare.sh --edges 2048 --formats bmp --jpeg-edges 2048 4096
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
WORK=${CUBESTRIP_BENCH_DIR:-${TMPDIR:-/tmp}/cubestrip-crosses}
export CUBESTRIP_BUILD_DIR=${CUBESTRIP_BUILD_DIR:-$ROOT/build-bench}
export CUBESTRIP_EXTRA_PACKAGES="python3 libbenchmark-dev libjpeg-turbo-progs"
source "$ROOT/scripts/setup.sh" -DCUBESTRIP_TESTS=OFF -DCUBESTRIP_BENCH=ON

EDGES=(512 1024 2048)
JPEG_EDGES=(2048)
FORMATS=(bmp png tga)
args=("$@")
# The values after an option, up to the next option.
values_after() {
    local i=$1
    for ((j = i + 1; j < ${#args[@]}; j++)); do
        case "${args[$j]}" in --*) break ;; *) echo "${args[$j]}" ;; esac
    done
}
for ((i = 0; i < ${#args[@]}; i++)); do
    case "${args[$i]}" in
    --edges) mapfile -t EDGES < <(values_after "$i") ;;
    --formats) mapfile -t FORMATS < <(values_after "$i") ;;
    --jpeg-edges) mapfile -t JPEG_EDGES < <(values_after "$i") ;;
    esac
done
mkdir -p "$WORK"
# The Windows row reads the BMP cross of edge 1024 (or --windows-edge).
WINDOWS_EXE=${CUBESTRIP_WINDOWS_EXE:-$ROOT/build-windows/cubestrip.exe}
WINDOWS_EDGE=1024
for ((i = 0; i < ${#args[@]}; i++)); do
    [ "${args[$i]}" = --windows-edge ] && WINDOWS_EDGE=${args[$((i + 1))]}
done
windows=()
if [ ! -f "$WINDOWS_EXE" ]; then
    echo "windows row skipped: no $WINDOWS_EXE (scripts/build-windows.sh builds it)"
elif ! command -v wine >/dev/null; then
    echo "windows row skipped: no wine"
else
    export WINEDEBUG=-all
    windows=(--windows "$WINDOWS_EXE" --wine "$(command -v wine)")
    # One wine server for every run, kept until this script ends (compare.py
    # also runs the program once before timing it): otherwise each timed run
    # would also start wine.
    wineserver -p 2>/dev/null || true
    trap 'wineserver -k 2>/dev/null || true' EXIT
    [ -f "$WORK/cross_$WINDOWS_EDGE.bmp" ] ||
        "$BUILD/make_cross" "$WORK" --edges "$WINDOWS_EDGE" --formats bmp >/dev/null
fi

# Only the crosses that will be read, and TGA stops at 4096 pixels a side.
# At edge 8192 the BMP alone is 2.4 GB.
for edge in "${EDGES[@]}"; do
    wanted=()
    for fmt in "${FORMATS[@]}"; do
        [ "$fmt" = tga ] && [ $((4 * edge)) -gt 4096 ] && continue
        [ -f "$WORK/cross_$edge.$fmt" ] || wanted+=("$fmt")
    done
    [ ${#wanted[@]} -eq 0 ] ||
        "$BUILD/make_cross" "$WORK" --edges "$edge" --formats "${wanted[@]}" >/dev/null
done

# The JPEG crosses, from the BMP ones.
for edge in "${JPEG_EDGES[@]}"; do
    [ -f "$WORK/cross_$edge.jpg" ] && continue
    [ -f "$WORK/cross_$edge.bmp" ] || "$BUILD/make_cross" "$WORK" --edges "$edge" --formats bmp >/dev/null
    cjpeg -quality 90 -sample 2x2 -outfile "$WORK/cross_$edge.jpg" "$WORK/cross_$edge.bmp"
done

# The other tools, when the machine has them: ImageMagick 7 calls itself
# magick, 6 convert.
tools=()
for magick in magick convert; do
    if command -v "$magick" >/dev/null &&
        "$magick" -version 2>/dev/null | grep -q '^Version: ImageMagick'; then
        tools+=(--magick "$(command -v "$magick")")
        break
    fi
done
if command -v vips >/dev/null && vips --version >/dev/null 2>&1; then
    tools+=(--vips "$(command -v vips)")
fi
python3 "$ROOT/bench/compare.py" --cubestrip "$BUILD/cubestrip" --bound "$BUILD/bound" --crosses "$WORK" \
    --djpeg "$(command -v djpeg)" "${tools[@]}" "${windows[@]}" "$@"
