#pragma once

#include <cstdint>
#include <limits>
#include <string>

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

// The bytes still unread, or -1 when the stream cannot tell its position.
inline int64_t StreamBytesLeft(TStream &stream)
{
    const int64_t pos = stream.Pos();
    if (pos == -1)
        return -1;
    const int64_t left = static_cast<int64_t>(stream.Size()) - pos;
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
