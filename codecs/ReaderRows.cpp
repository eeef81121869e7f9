// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "codecs/ReaderRows.h"

namespace cubestrip {

// Stops at the first non-zero alpha; a width of 0 gives false.
bool HasAlpha(const uint8_t *bgra, int width)
{
    for (int x = 0; x < width; ++x)
        if (bgra[x * 4 + 3] != 0)
            return true;
    return false;
}

void MakeOpaque(TPixmap &pixmap)
{
    for (int y = 0; y < pixmap.height; ++y) {
        // The address is asked for per row, so nothing here relies on how rows are spaced.
        uint8_t *p = pixmap.PixelPtr(0, y);
        for (int x = 0; x < pixmap.width; ++x)
            p[x * 4 + 3] = 255;
    }
}

} // namespace cubestrip
