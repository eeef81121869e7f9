#!/usr/bin/env bash
# Builds cubestrip (release) and the yardstick `bound`, generates crosses and
# prints the time and memory ratios. Arguments go to compare.py, e.g.
#   bench/compare.sh --edges 512 1024 2048 4096 --rounds 7
#   bench/compare.sh --edges 4096 8192 --formats bmp --factors 1 --rounds 3
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
YARDSTICK=${CUBESTRIP_YARDSTICK:-$ROOT/../shared/bench}
WORK=${CUBESTRIP_BENCH_DIR:-${TMPDIR:-/tmp}/cubestrip-bench}
export CUBESTRIP_BUILD_DIR=${CUBESTRIP_BUILD_DIR:-$ROOT/build-bench}
export CUBESTRIP_EXTRA_PACKAGES="gcc python3 python3-numpy python3-pil"
source "$ROOT/scripts/setup.sh" -DCUBESTRIP_TESTS=OFF

BOUND=$("$YARDSTICK/build.sh" "$WORK")
EDGES=(512 1024 2048)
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
    esac
done
# Only the crosses that will be read: bound always reads the BMP, and TGA
# stops at 4096 pixels a side. At edge 8192 the BMP alone is 2.4 GB, and
# generating it takes about 10 GB of memory for a few minutes.
for edge in "${EDGES[@]}"; do
    wanted=()
    for fmt in bmp "${FORMATS[@]}"; do
        [ "$fmt" = tga ] && [ $((4 * edge)) -gt 4096 ] && continue
        [ -f "$WORK/cross_$edge.$fmt" ] || wanted+=("$fmt")
    done
    [ ${#wanted[@]} -eq 0 ] ||
        /usr/bin/python3 "$YARDSTICK/gen_cross.py" "$WORK" --edges "$edge" --formats "${wanted[@]}" >/dev/null
done
exec /usr/bin/python3 "$ROOT/bench/compare.py" --cubestrip "$CUBESTRIP_BUILD_DIR/cubestrip" --bound "$BOUND" \
    --crosses "$WORK" "$@"
