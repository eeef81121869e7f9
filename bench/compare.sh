#!/usr/bin/env bash
# Builds cubestrip (release) and the yardstick `bound`, generates crosses and
# prints the time and memory ratios. Arguments go to compare.py, e.g.
#   bench/compare.sh --edges 512 1024 2048 4096 --rounds 7
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
YARDSTICK=${CUBESTRIP_YARDSTICK:-$ROOT/../shared/bench}
WORK=${CUBESTRIP_BENCH_DIR:-${TMPDIR:-/tmp}/cubestrip-bench}
export CUBESTRIP_BUILD_DIR=${CUBESTRIP_BUILD_DIR:-$ROOT/build-bench}
export CUBESTRIP_EXTRA_PACKAGES="gcc python3 python3-numpy python3-pil"
source "$ROOT/scripts/setup.sh" -DCUBESTRIP_TESTS=OFF

BOUND=$("$YARDSTICK/build.sh" "$WORK")
EDGES=(512 1024 2048)
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do
    if [ "${args[$i]}" = "--edges" ]; then
        EDGES=()
        for ((j = i + 1; j < ${#args[@]}; j++)); do
            case "${args[$j]}" in --*) break ;; *) EDGES+=("${args[$j]}") ;; esac
        done
    fi
done
for edge in "${EDGES[@]}"; do
    [ -f "$WORK/cross_$edge.tga" ] || /usr/bin/python3 "$YARDSTICK/gen_cross.py" "$WORK" --edges "$edge" >/dev/null
done
exec /usr/bin/python3 "$ROOT/bench/compare.py" --cubestrip "$CUBESTRIP_BUILD_DIR/cubestrip" --bound "$BOUND" \
    --crosses "$WORK" "$@"
