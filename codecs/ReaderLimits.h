#pragma once

#include <cstdint>
#include <limits>

#include "stream/Stream.h"

// Size arithmetic for the image readers. Every byte count derived from a file
// goes through these helpers in 64 bits; a count that is negative or does not
// fit a signed 32-bit int (the pixmap's and the stream's own limit) comes out
// as -1, and -1 going in stays -1 coming out, so a chain of them needs one
// check at its end.

constexpr int64_t MAX_BYTE_COUNT = std::numeric_limits<int32_t>::max();

// The readers' pixmaps keep their rows 4-byte aligned; sizes are checked at the same alignment.
constexpr int PIXMAP_ROW_ALIGN = 4;

// TGA keeps its sides small enough that no product of them can overflow.
constexpr int TGA_MIN_SIDE = 1;
constexpr int TGA_MAX_SIDE = 4096;

inline int64_t MultiplyCount(int64_t a, int64_t b)
{
    if (a < 0 || b < 0 || a > MAX_BYTE_COUNT || b > MAX_BYTE_COUNT)
        return -1;
    int64_t product = a * b; // both below 2^31: exact in 64 bits
    return product > MAX_BYTE_COUNT ? -1 : product;
}

inline int64_t AddCount(int64_t a, int64_t b)
{
    if (a < 0 || b < 0 || a > MAX_BYTE_COUNT || b > MAX_BYTE_COUNT)
        return -1;
    int64_t sum = a + b;
    return sum > MAX_BYTE_COUNT ? -1 : sum;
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

// Whether the bytes still unread can hold count more. A stream that cannot
// tell its position cannot tell either, and gets the benefit of the doubt.
inline bool StreamCanHold(TStream &stream, int64_t count)
{
    if (count < 0)
        return false;
    int pos = stream.Pos();
    if (pos == -1)
        return true;
    return count <= static_cast<int64_t>(stream.Size()) - pos;
}
