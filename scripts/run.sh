#!/usr/bin/env bash
# Sets everything up, then converts the bundled sample sky Atmosphere.bmp.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh" -DCUBESTRIP_TESTS=OFF

"$BUILD/cubestrip"
echo "Strip written to $BUILD/Atmosphere_strip.png"
