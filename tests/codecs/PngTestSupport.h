#pragma once

// PNG files put together byte by byte (zlib for the compressed data), so the
// codec's tests never depend on the codec to make or judge their fixtures.

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "TestPlatform.h"
#include "pixmap/Pixmap.h"

namespace pngtest {

using Bytes = std::vector<uint8_t>;

inline const Bytes kSignature = {137, 80, 78, 71, 13, 10, 26, 10};

inline void PutU32(Bytes &out, uint32_t v)
{
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

inline uint32_t GetU32(const Bytes &in, size_t at)
{
    return uint32_t(in[at]) << 24 | uint32_t(in[at + 1]) << 16 | uint32_t(in[at + 2]) << 8 | in[at + 3];
}

inline void AddChunk(Bytes &png, const std::string &type, const Bytes &data)
{
    PutU32(png, uint32_t(data.size()));
    Bytes body(type.begin(), type.end());
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    PutU32(png, uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

inline Bytes Deflate(const Bytes &raw, int level = 9)
{
    uLongf size = compressBound(uLong(raw.size()));
    Bytes out(size);
    compress2(out.data(), &size, raw.data(), uLong(raw.size()), level);
    out.resize(size);
    return out;
}

inline Bytes Ihdr(uint32_t width, uint32_t height, int depth, int colorType, int interlace = 0)
{
    Bytes data;
    PutU32(data, width);
    PutU32(data, height);
    data.insert(data.end(), {uint8_t(depth), uint8_t(colorType), 0, 0, uint8_t(interlace)});
    return data;
}

// Every row behind filter byte 0 (none).
inline Bytes Scanlines(const std::vector<Bytes> &rows)
{
    Bytes out;
    for (const Bytes &row : rows) {
        out.push_back(0);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// The Adam7 passes of an image with whole bytes per pixel, rows tight.
inline Bytes Adam7Scanlines(const Bytes &pixels, int width, int height, int bytesPerPixel)
{
    static const int pass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                   {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    Bytes out;
    for (const auto &p : pass) {
        if (p[0] >= width)
            continue; // a pass with no columns has no rows either
        for (int y = p[1]; y < height; y += p[3]) {
            out.push_back(0);
            for (int x = p[0]; x < width; x += p[2])
                for (int b = 0; b < bytesPerPixel; ++b)
                    out.push_back(pixels[(size_t(y) * width + x) * bytesPerPixel + b]);
        }
    }
    return out;
}

struct Chunk {
    std::string type;
    Bytes data;
};

// Signature, IHDR, the extra chunks, one IDAT of the scanlines, IEND.
inline Bytes BuildPng(const Bytes &ihdr, const Bytes &scanlines, const std::vector<Chunk> &extra = {})
{
    Bytes png = kSignature;
    AddChunk(png, "IHDR", ihdr);
    for (const Chunk &chunk : extra)
        AddChunk(png, chunk.type, chunk.data);
    AddChunk(png, "IDAT", Deflate(scanlines));
    AddChunk(png, "IEND", {});
    return png;
}

// A black 1-bit grey PNG of any size: one row of zeros fed to zlib height
// times, so a 1,000,000 x 536 image takes 65 KB and no more memory than that.
inline Bytes BlackOneBitPng(uint32_t width, uint32_t height)
{
    const Bytes row(1 + (size_t(width) + 7) / 8, 0); // filter byte and bits
    z_stream z{};
    deflateInit(&z, 9);
    Bytes idat;
    Bytes buffer(1 << 16);
    for (uint32_t y = 0; y <= height; ++y) {
        const bool last = y == height;
        z.next_in = const_cast<Bytef *>(row.data());
        z.avail_in = last ? 0 : uInt(row.size());
        do {
            z.next_out = buffer.data();
            z.avail_out = uInt(buffer.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            idat.insert(idat.end(), buffer.data(), z.next_out);
        } while (z.avail_in > 0 || (last && z.avail_out == 0));
    }
    deflateEnd(&z);
    Bytes png = kSignature;
    AddChunk(png, "IHDR", Ihdr(width, height, 1, 0));
    AddChunk(png, "IDAT", idat);
    AddChunk(png, "IEND", {});
    return png;
}

// The chunk types of a PNG in file order; empty when the framing is broken.
inline std::vector<std::string> ChunkTypes(const Bytes &png, bool *crcOk = nullptr)
{
    std::vector<std::string> types;
    if (crcOk)
        *crcOk = true;
    size_t at = kSignature.size();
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
