// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>

#include "../pixmap/Pixmap.h"
#include "../runtime/Api.h"

namespace cubestrip {

// Row helpers the BMP and TGA readers share.

// Whether any of width blue-green-red-alpha pixels has a non-zero alpha.
bool HasAlpha(const uint8_t *bgra, int width);

// Sets the fourth byte of every pixel of a four-byte pixmap to 255: an alpha
// of 0 everywhere is a writer that never set it, not an invisible image.
void MakeOpaque(TPixmap &pixmap);

} // namespace cubestrip
