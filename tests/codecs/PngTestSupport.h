// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

// What the PNG tests read back: chunk framing and pixels. The files
// themselves come from tools/ImageFiles, never from the codec.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TestPlatform.h"
#include "pixmap/Pixmap.h"
#include "tests/fixtures/ImageFiles.h"

using namespace cubestrip;

namespace pngtest {

using Bytes = std::vector<uint8_t>;

inline uint32_t GetU32(const Bytes &in, size_t at)
{
    return uint32_t(in[at]) << 24 | uint32_t(in[at + 1]) << 16 | uint32_t(in[at + 2]) << 8 | in[at + 3];
}

// The chunk types of a PNG in file order; empty when the framing is broken.
inline std::vector<std::string> ChunkTypes(const Bytes &png, bool *crcOk = nullptr)
{
    std::vector<std::string> types;
    if (crcOk)
        *crcOk = true;
    size_t at = imagefiles::kPngSignature.size();
    while (at + 12 <= png.size()) {
        const uint32_t length = GetU32(png, at);
        if (at + 12 + length > png.size())
            return {};
        types.emplace_back(png.begin() + at + 4, png.begin() + at + 8);
        const uint32_t crc = uint32_t(crc32(0, png.data() + at + 4, uInt(length + 4)));
        if (crcOk && crc != GetU32(png, at + 8 + length))
            *crcOk = false;
        at += 12 + length;
    }
    if (at != png.size())
        return {};
    return types;
}

// The pixmap's pixels row by row without the row padding.
inline Bytes TightPixels(const PPixmap &p)
{
    Bytes out;
    const int rowBytes = p->width * BytesPerPixel(p->format);
    for (int y = 0; y < p->height; ++y)
        out.insert(out.end(), p->PixelPtr(0, y), p->PixelPtr(0, y) + rowBytes);
    return out;
}

} // namespace pngtest
