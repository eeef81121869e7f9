// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>

#include "pixmap/Pixmap.h"
#include "pixmap/PixmapBlocks.h"

using namespace cubestrip;

// Pixel blocks TPixmap::Create has allocated since the first call, which sets
// the counting observer: a test compares two calls to show that a refused
// image header made no pixmap. The program sets no observer and counts
// nothing.
inline long long PixmapBlocksAllocated()
{
    static long long blocks = 0;
    static const bool counting = [] {
        SetPixmapBlockObserver([](int64_t) { ++blocks; });
        return true;
    }();
    (void)counting;
    return blocks;
}
