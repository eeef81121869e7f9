// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "../pixmap/PixmapLimits.h"
#include "../runtime/Api.h"
#include "../stream/Stream.h"

namespace cubestrip {

// Size arithmetic for the image readers. Every byte count derived from a file
// goes through these helpers in 64 bits; a count that is negative or beyond
// its limit comes out as -1, and -1 going in stays -1 coming out, so a chain
// of them needs one check at its end.

// MAX_BYTE_COUNT (one stream transfer or one row) and MAX_BLOCK_BYTES (a
// whole pixmap or file) are the pixmap's own limits (pixmap/PixmapLimits.h).

// The readers' pixmaps keep their rows 4-byte aligned; sizes are checked at the same alignment.
constexpr int PIXMAP_ROW_ALIGN = 4;

// TGA keeps its sides small enough that no product of them can overflow.
constexpr int TGA_MIN_SIDE = 1;
constexpr int TGA_MAX_SIDE = 4096;

// PNG sides stop at libpng's own default limit, stated here so that no build
// setting can lift it. The writer keeps to it too: every strip it writes can
// be read back.
constexpr int PNG_MAX_SIDE = 1000000;

// JPEG sides stop where libjpeg's do (JPEG_MAX_DIMENSION), stated here so
// that a newer library cannot lift them unseen.
constexpr int JPEG_MAX_SIDE = 65500;

inline int64_t MultiplyCount(int64_t a, int64_t b, int64_t limit = MAX_BYTE_COUNT)
{
    if (a < 0 || b < 0 || a > limit || b > limit)
        return -1;
    if (a != 0 && b > limit / a)
        return -1;
    return a * b;
}

inline int64_t AddCount(int64_t a, int64_t b, int64_t limit = MAX_BYTE_COUNT)
{
    if (a < 0 || b < 0 || a > limit || b > limit - a)
        return -1;
    return a + b;
}

// Bytes of one row of width pixels at bitsPerPixel, padded to align bytes.
inline int64_t CountRowBytes(int64_t width, int64_t bitsPerPixel, int64_t align)
{
    if (width < 0 || bitsPerPixel <= 0 || align <= 0 || width > MAX_BYTE_COUNT || bitsPerPixel > 64 ||
        align > 64)
        return -1;
    int64_t bytes = (width * bitsPerPixel + 7) / 8;
    bytes = (bytes + align - 1) / align * align;
    return bytes > MAX_BYTE_COUNT ? -1 : bytes;
}

// Bytes of a block of height rows of rowBytes each; -1 beyond limit.
inline int64_t CountBlockBytes(int64_t rowBytes, int64_t height, int64_t limit = MAX_BLOCK_BYTES)
{
    return MultiplyCount(rowBytes, height, limit);
}

// The most bytes a reader may ask for one pixmap. A stream that cannot tell
// its size cannot show that it holds more than a 32-bit count of data, so its
// images stay within that.
inline int64_t PixmapLimitFor(TStream &stream)
{
    return stream.Pos() == -1 ? MAX_BYTE_COUNT : MAX_BLOCK_BYTES;
}

// The bytes still unread, or -1 when the stream cannot tell its position.
inline int64_t StreamBytesLeft(TStream &stream)
{
    const int64_t pos = stream.Pos();
    if (pos == -1)
        return -1;
    const int64_t left = stream.Size() - pos;
    return left < 0 ? 0 : left;
}

// Whether the bytes still unread can hold count more. A stream that cannot
// tell its position cannot tell either, and gets the benefit of the doubt.
inline bool StreamCanHold(TStream &stream, int64_t count)
{
    if (count < 0)
        return false;
    const int64_t left = StreamBytesLeft(stream);
    return left == -1 || count <= left;
}

// A byte count for people: "812 bytes", "40 KB", "12 MB" (units of 1024,
// rounded to the nearest).
inline std::string ByteCountText(int64_t bytes)
{
    if (bytes < 10 * 1024)
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    if (bytes < int64_t(1) << 20)
        return std::to_string((bytes + 512) >> 10) + " KB";
    if (bytes < int64_t(10) << 30)
        return std::to_string((bytes + (1 << 19)) >> 20) + " MB";
    return std::to_string((bytes + (1 << 29)) >> 30) + " GB";
}

// "<format> needs [at least ]<needed> of <what> but the file holds <held>";
// exact byte counts when the rounded ones would read alike.
inline std::string ShortfallText(const char *format, const char *what, int64_t needed, int64_t held,
                                 bool atLeast = false)
{
    std::string need = ByteCountText(needed), have = ByteCountText(held);
    if (need == have) {
        need = std::to_string(needed) + " bytes";
        have = std::to_string(held) + " bytes";
    }
    return std::string(format) + " needs " + (atLeast ? "at least " : "") + need + " of " + what +
           " but the file holds " + have;
}

} // namespace cubestrip
