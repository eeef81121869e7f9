#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The cubestrip authors
# SPDX-License-Identifier: MIT
# Sets everything up, then converts the bundled sample sky Atmosphere.bmp.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh" -DCUBESTRIP_TESTS=OFF

"$BUILD/cubestrip"
echo "Strip written to $BUILD/Atmosphere_strip.png"
