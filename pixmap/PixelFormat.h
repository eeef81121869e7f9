// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>

#include "../runtime/Api.h"

namespace cubestrip {

// Pixel format codes. FMT_RGBA8888 is the hub every conversion passes through.
enum : int {
    FMT_NONE = 0,
    FMT_I8 = 1,
    FMT_A8 = 2,
    FMT_BGR888 = 3,
    FMT_RGB888 = 4,
    FMT_BGRA8888 = 5,
    FMT_RGBA8888 = 6,
    FMT_R8 = 7,
    FMT_G8 = 8,
    FMT_B8 = 9,
    FMT_A8_BLACK = 10,
    FMT_A8_GREY = 11,
    FMT_L8 = 12,
};

constexpr int FMT_COUNT = 13;

// Bytes per pixel, indexed by format code 0..12.
extern CUBESTRIP_API const int BytesPerPixelTable[FMT_COUNT];

inline int BytesPerPixel(int format) { return BytesPerPixelTable[format]; }

// Copies count pixels' bytes; the runs must not overlap.
CUBESTRIP_API void CopyPixels(const void *src, void *dst, int format, int count);

// Converts count pixels, through FMT_RGBA8888 when neither side is the hub.
CUBESTRIP_API void ConvertPixels(const void *src, int srcFormat, void *dst, int dstFormat, int count);

} // namespace cubestrip
