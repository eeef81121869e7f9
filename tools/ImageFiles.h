// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

// BMP, TGA and PNG files written from named fields, valid or broken on
// purpose: the fixtures of the tests, the fuzz seeds and the sample sky. A bad
// variant is a good file with one field changed. The formats are written out
// here from their published layouts and from nothing of this project, so the
// files stay an outside judge of its readers and writer: only zlib, libpng and
// the C++ standard library are used.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace imagefiles {

using Bytes = std::vector<uint8_t>;

// The colour of pixel (x, y), row 0 at the top.
using ColourAt = std::function<void(int x, int y, uint8_t rgb[3])>;

// ---- BMP: a 14-byte file header, then a Windows information header.

struct BmpFile {
    // The file header.
    char signature[2] = {'B', 'M'};
    std::optional<uint32_t> fileSize; // unset: where the rows the header declares end (wraps past 4 GiB)
    uint32_t reserved = 0;
    std::optional<uint32_t> dataOffset; // unset: right after the headers, masks, palette and gap

    // The information header. Its first 40 bytes are written whatever
    // headerSize says; a larger size goes on with the masks, then headerFill.
    int32_t headerSize = 40;
    int32_t width = 0;
    int32_t height = 0;   // stored negated when topDown
    bool topDown = false; // the top row first in the file
    uint16_t planes = 1;
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
    int32_t xPixelsPerMetre = 0;
    int32_t yPixelsPerMetre = 0;
    int32_t coloursUsed = 0;
    uint32_t coloursImportant = 0;

    // Red, green, blue (and alpha) masks: inside a header longer than 40
    // bytes as far as they fit, the rest right after the header.
    std::vector<uint32_t> masks;
    uint8_t headerFill = 0;

    Bytes palette;           // the colour table as stored: blue, green, red, unused per entry
    Bytes gap;               // bytes between the palette and the rows
    std::vector<Bytes> rows; // top row first, each without its padding; written in the file's order
    uint8_t rowPadding = 0;  // pads each row to RowBytes(); a longer row is written whole

    // One stored row with its padding to four bytes, as the header declares it.
    int64_t RowBytes() const;
    // Where the rows start: dataOffset, or the end of what comes before them.
    uint32_t DataOffset() const;
    // The file; without rows it ends where the rows would start.
    Bytes Build() const;
};

// ---- TGA: an 18-byte header, the image ID, the colour map and the image data.

// The corner the first stored pixel stands in (descriptor bits 4 and 5).
enum class TgaOrigin : uint8_t { BottomLeft = 0x00, BottomRight = 0x10, TopLeft = 0x20, TopRight = 0x30 };

struct TgaFile {
    std::optional<uint8_t> idLength; // unset: the length of id
    uint8_t colourMapType = 0;
    uint8_t imageType = 2; // 2 true-colour, 10 the same run-length encoded
    uint16_t colourMapFirst = 0;
    uint16_t colourMapLength = 0;
    uint8_t colourMapEntryBits = 0;
    uint16_t xOrigin = 0;
    uint16_t yOrigin = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t pixelBits = 24;
    // The image descriptor.
    uint8_t alphaBits = 0;
    TgaOrigin origin = TgaOrigin::BottomLeft;
    uint8_t interleave = 0; // bits 6 and 7

    Bytes id;
    Bytes colourMap;
    Bytes data; // the pixels as stored, or run-length packets (TgaRunLength)

    Bytes Build() const;
};

// Stored pixels in file order as run-length packets, the way a writer packs
// them: a run for two or more equal pixels, raw packets between runs, at most
// 128 pixels a packet, packets running on across rows.
Bytes TgaRunLength(const std::vector<Bytes> &pixels);

// ---- PNG: the signature, then chunks, each with its length and CRC.

extern const Bytes kPngSignature;

struct PngChunk {
    PngChunk(std::string chunkType, Bytes chunkData) : type(std::move(chunkType)), data(std::move(chunkData))
    {
    }

    std::string type;
    Bytes data;
    std::optional<uint32_t> length; // the length field, when it is to lie about the data
    uint32_t crcFlip = 0;           // bits flipped in the stored CRC, to damage it
};

// The chunk with its length, type, data and CRC, appended to png.
void AppendPngChunk(Bytes &png, const PngChunk &chunk);
// The signature and the chunks as given, in any order.
Bytes PngFromChunks(const std::vector<PngChunk> &chunks);
// zlib data of the bytes.
Bytes Deflate(const Bytes &raw, int level = 9);

// Fills row y of the image as stored: packed samples, big-endian at 16 bits.
using PngRowAt = std::function<void(uint32_t y, uint8_t *row)>;

struct PngFile {
    // IHDR.
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t bitDepth = 8;
    uint8_t colourType = 0; // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    uint8_t compressionMethod = 0;
    uint8_t filterMethod = 0;
    uint8_t interlaceMethod = 0; // 1 Adam7

    Bytes palette;                    // PLTE when not empty: red, green, blue per entry
    Bytes transparency;               // tRNS when not empty, as stored
    std::vector<PngChunk> beforeData; // after PLTE and tRNS, before IDAT
    std::vector<Bytes> rows;          // top row first, as stored
    std::optional<Bytes> data;        // the IDAT's data as it stands, in place of the rows
    std::vector<PngChunk> afterData;  // between IDAT and IEND
    std::optional<int> level;         // zlib's level: unset, 9 for Build and libpng's own for Encode

    // The channels colourType has, and the bytes of one stored row.
    int Channels() const;
    size_t RowBytes() const;

    PngChunk Header() const;
    // IHDR, PLTE, tRNS, beforeData, IDAT, afterData, IEND.
    std::vector<PngChunk> Chunks() const;
    // The file put together chunk by chunk: every row behind filter byte 0 (in
    // the Adam7 passes when interlaceMethod is 1), one IDAT, no other chunk.
    // Any field may be wrong on purpose.
    Bytes Build() const;

    // The file as libpng writes it, with its own filters and chunk layout, as
    // files are met in the wild: from IHDR, palette, transparency, level and
    // the rows, or the rows rowAt fills in (handed zeros). Empty (or false)
    // when libpng refuses the fields or other chunks are asked for.
    Bytes Encode(const PngRowAt &rowAt = {}) const;
    bool Encode(std::FILE *file, const PngRowAt &rowAt = {}) const;
};

// A black 1-bit grey PNG of any size: one row of zeros fed to zlib height
// times, so a 1,000,000 x 536 image takes 65 KB and no more memory than that.
Bytes BlackOneBitPng(uint32_t width, uint32_t height);

// ---- Crosses of a colour function, the converter's everyday inputs.

// A bottom-up 24-bit BMP with a 40-byte header.
BmpFile RgbBmp(int width, int height, const ColourAt &colour);
// An uncompressed bottom-up 32-bit TGA with the same alpha everywhere.
TgaFile RgbaTga(int width, int height, const ColourAt &colour, uint8_t alpha);
// An 8-bit RGB PNG.
PngFile RgbPng(int width, int height, const ColourAt &colour);

} // namespace imagefiles
