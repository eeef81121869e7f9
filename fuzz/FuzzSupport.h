// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "pixmap/Pixmap.h"
#include "stream/MemoryStream.h"

using namespace cubestrip;

// Helpers shared by the fuzz targets. A broken promise aborts, which both
// libFuzzer and the replay program report as a failure.

inline void FuzzCheck(bool promise)
{
    if (!promise)
        std::abort();
}

// Arithmetic-coded JPEG data can be next to nothing for any number of
// blocks, so a JPEG takes the memory its header declares, up to 12 GB. The
// targets leave the larger ones undecoded, to stay within their memory.
constexpr int64_t kFuzzMaxJpegPixels = int64_t(1) << 26;

inline bool IsJpegTooLargeToFuzz(const uint8_t *data, size_t size, int width, int height)
{
    const bool jpeg = size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
    return jpeg && int64_t(width) * height > kFuzzMaxJpegPixels;
}

inline PStream FuzzStream(const uint8_t *data, size_t size) { return TMemoryStream::Create(data, size); }

// What a reader returns must be a well-formed pixmap whose every row can be
// read: walking the rows makes AddressSanitizer see any block that is short.
inline void CheckDecoded(const PPixmap &image)
{
    if (!image)
        return;
    FuzzCheck(image->format >= FMT_I8 && image->format <= FMT_RGBA8888);
    FuzzCheck(image->width >= 0 && image->height >= 0);
    FuzzCheck(image->pitch % 4 == 0 && image->pitch >= int64_t(image->width) * BytesPerPixel(image->format));
    // A BMP may have no rows and a width of millions: nothing to walk.
    if (image->width == 0 || image->height == 0)
        return;
    std::vector<uint8_t> row(static_cast<size_t>(image->width) * 4);
    for (int y = 0; y < image->height; ++y)
        ConvertPixels(image->PixelPtr(0, y), image->format, row.data(), FMT_RGBA8888, image->width);
}
