// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include "codecs/PngGlue.h"

using namespace cubestrip;

// Bytes libpng has been handed since the first call, which sets the counting
// observer: a test compares two calls to bound the memory a file made libpng
// take. The program sets no observer and counts nothing.
inline long long PNGBytesAllocated()
{
    static long long bytes = 0;
    static const bool counting = [] {
        SetPNGAllocationObserver([](png_alloc_size_t size) {
            bytes += static_cast<long long>(size);
            return true;
        });
        return true;
    }();
    (void)counting;
    return bytes;
}
