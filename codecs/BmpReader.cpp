// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "codecs/BmpReader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "codecs/ImageReader.h"
#include "codecs/ReaderLimits.h"
#include "codecs/ReaderRows.h"

namespace cubestrip {

namespace {

constexpr int FILE_HEADER_BYTES = 14;
constexpr int INFO_HEADER_BYTES = 40; // the part of every accepted header read field by field
constexpr int PALETTE_ENTRY_BYTES = 4;
constexpr int FILE_ROW_ALIGN = 4;

constexpr int COMPRESSION_NONE = 0;
constexpr int COMPRESSION_BITFIELDS = 3;

// Channel masks of 32-bit bit fields that lay the bytes out as blue, green,
// red, alpha: the only ones decoded.
constexpr uint32_t RED_MASK = 0x00FF0000;
constexpr uint32_t GREEN_MASK = 0x0000FF00;
constexpr uint32_t BLUE_MASK = 0x000000FF;
constexpr uint32_t ALPHA_MASK = 0xFF000000;

// The file header and the first 40 bytes of the information header, as stored.
struct BmpHeader {
    uint32_t dataOffset = 0;
    int32_t infoSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    int bitsPerPixel = 0;
    int32_t compression = 0;
    int32_t coloursUsed = 0;
    uint32_t masks[4] = {}; // red, green, blue, alpha; only for bit fields
};

// Where everything lies, in bytes from the start of the file, and how big
// the buffers are. What a single transfer moves (the palette, the gap before
// the rows, one row) stays within the 32-bit limit; the rows as a whole and
// the file's end may lie beyond it.
struct BmpLayout {
    int64_t paletteEntries = 0;
    int64_t paletteEnd = 0;
    int64_t rowsStart = 0;
    int64_t rowBytes = 0;
    int64_t fileEnd = 0;
    int rows = 0;
    bool topDown = false;
    int format = FMT_BGR888;
};

// Information header sizes of the OS/2 bitmaps: a BMP, but laid out differently.
bool IsOS2InfoSize(int32_t size) { return size == 12 || size == 16 || size == 64; }

// Windows 3 and its descendants.
bool IsWindowsInfoSize(int32_t size)
{
    static constexpr int32_t INFO_SIZES[] = {40, 52, 56, 108, 124};
    return std::find(std::begin(INFO_SIZES), std::end(INFO_SIZES), size) != std::end(INFO_SIZES);
}

// Reads the file header and the size of the information header: whether the
// data is a BMP at all. "BM" alone is too weak a sign; a known header size
// with it is not.
bool ReadSignature(TStream &stream, BmpHeader &h)
{
    char signature[2];
    stream.ReadBytes(signature, 2);
    if (signature[0] != 'B' || signature[1] != 'M')
        return false;
    stream.ReadInt(); // file size
    stream.ReadInt(); // reserved
    h.dataOffset = static_cast<uint32_t>(stream.ReadInt());
    h.infoSize = stream.ReadInt();
    return IsWindowsInfoSize(h.infoSize) || IsOS2InfoSize(h.infoSize);
}

// The rest of the first 40 bytes of a Windows information header.
void ReadInfoFields(TStream &stream, BmpHeader &h)
{
    h.width = stream.ReadInt();
    h.height = stream.ReadInt();
    stream.ReadShort(); // planes
    h.bitsPerPixel = stream.ReadShort();
    h.compression = stream.ReadInt();
    stream.ReadInt(); // image size
    stream.ReadInt(); // horizontal resolution
    stream.ReadInt(); // vertical resolution
    h.coloursUsed = stream.ReadInt();
    stream.ReadInt(); // important colours
}

bool IsPaletted(int bitsPerPixel) { return bitsPerPixel <= 8; }

const char *CompressionName(int32_t compression)
{
    switch (compression) {
    case 1: return "RLE8";
    case 2: return "RLE4";
    case 3: return "bit fields";
    case 4: return "JPEG";
    case 5: return "PNG";
    case 6: return "alpha bit fields";
    case 11: return "CMYK";
    case 12: return "CMYK RLE8";
    case 13: return "CMYK RLE4";
    default: return nullptr;
    }
}

TStatus CheckHeader(const BmpHeader &h)
{
    static constexpr int DEPTHS[] = {1, 4, 8, 24, 32};
    // Compression first: a JPEG or PNG inside a BMP gives 0 bits per pixel.
    if (h.compression != COMPRESSION_NONE && h.compression != COMPRESSION_BITFIELDS) {
        const char *name = CompressionName(h.compression);
        const std::string named = name ? std::string(" (") + name + ")" : "";
        return TFailure("BMP compression " + std::to_string(h.compression) + named + " is not supported");
    }
    if (std::find(std::begin(DEPTHS), std::end(DEPTHS), h.bitsPerPixel) == std::end(DEPTHS))
        return TFailure("BMP with " + std::to_string(h.bitsPerPixel) + " bits per pixel is not supported");
    if (h.width < 0)
        return TFailure("BMP width " + std::to_string(h.width) + " is not valid");
    // A negative height only says the rows are stored top-down; INT_MIN has no positive twin.
    if (h.height == INT_MIN)
        return TFailure("BMP height " + std::to_string(h.height) + " is not valid");
    if (h.compression == COMPRESSION_BITFIELDS && h.bitsPerPixel != 32)
        return TFailure("BMP bit fields with " + std::to_string(h.bitsPerPixel) +
                        " bits per pixel are not supported");
    if (IsPaletted(h.bitsPerPixel) && h.coloursUsed < 0)
        return TFailure("BMP colour count " + std::to_string(h.coloursUsed) + " is not valid");
    return TStatus();
}

// Reads the rest of the information header, and the masks of bit fields,
// which a 40-byte header keeps in the 12 bytes after it. Returns the bytes
// read from the start of the file.
int64_t ReadHeaderTail(TStream &stream, BmpHeader &h)
{
    int64_t consumed = FILE_HEADER_BYTES + INFO_HEADER_BYTES;
    int extra = h.infoSize - INFO_HEADER_BYTES;
    if (h.compression == COMPRESSION_BITFIELDS) {
        const bool masksAfterHeader = h.infoSize == INFO_HEADER_BYTES;
        const int maskCount = masksAfterHeader ? 3 : std::min(4, extra / 4);
        for (int i = 0; i < maskCount; ++i)
            h.masks[i] = static_cast<uint32_t>(stream.ReadInt());
        consumed += maskCount * 4;
        if (!masksAfterHeader)
            extra -= maskCount * 4;
    }
    stream.SkipBytes(extra);
    return consumed + extra;
}

bool CheckMasks(const BmpHeader &h)
{
    if (h.compression != COMPRESSION_BITFIELDS)
        return true;
    return h.masks[0] == RED_MASK && h.masks[1] == GREEN_MASK && h.masks[2] == BLUE_MASK &&
           (h.masks[3] == ALPHA_MASK || h.masks[3] == 0);
}

std::string SizeText(int64_t width, int64_t height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

TResult<BmpLayout> ComputeLayout(const BmpHeader &h, int64_t headerEnd, int64_t pixmapLimit)
{
    BmpLayout l;
    l.topDown = h.height < 0;
    l.rows = l.topDown ? -h.height : h.height;
    l.format = h.bitsPerPixel == 32 ? FMT_BGRA8888 : FMT_BGR888;

    if (IsPaletted(h.bitsPerPixel))
        l.paletteEntries = h.coloursUsed != 0 ? h.coloursUsed : int64_t{1} << h.bitsPerPixel;
    l.paletteEnd = AddCount(headerEnd, MultiplyCount(l.paletteEntries, PALETTE_ENTRY_BYTES));
    if (l.paletteEnd < 0)
        return TFailure("BMP colour count " + std::to_string(h.coloursUsed) + " is too large");
    if (h.dataOffset > MAX_BYTE_COUNT)
        return TFailure("BMP pixel data offset " + std::to_string(h.dataOffset) + " is too large");
    // Rows start at the data offset, unless it points back into the header or palette.
    l.rowsStart = h.dataOffset >= l.paletteEnd ? int64_t{h.dataOffset} : l.paletteEnd;
    l.rowBytes = CountRowBytes(h.width, h.bitsPerPixel, FILE_ROW_ALIGN);
    l.fileEnd = AddCount(l.rowsStart, CountBlockBytes(l.rowBytes, l.rows), MAX_BLOCK_BYTES);

    int64_t pixmapBytes = CountBlockBytes(
        CountRowBytes(h.width, BytesPerPixel(l.format) * 8, PIXMAP_ROW_ALIGN), l.rows, pixmapLimit);
    int64_t expandedRowBytes = MultiplyCount(h.width, 4);
    if (l.fileEnd < 0 || pixmapBytes < 0 || expandedRowBytes < 0)
        return TFailure("BMP image of " + SizeText(h.width, l.rows) + " pixels is too large");
    return l;
}

// Reads and checks everything after the signature and before the palette.
TResult<BmpLayout> ReadLayout(TStream &stream, BmpHeader &h)
{
    if (IsOS2InfoSize(h.infoSize))
        return TFailure("BMP with a " + std::to_string(h.infoSize) +
                        "-byte OS/2 information header is not supported");
    ReadInfoFields(stream, h);
    if (const TStatus checked = CheckHeader(h); !checked)
        return checked.Failure();
    const int64_t headerEnd = ReadHeaderTail(stream, h);
    if (!CheckMasks(h))
        return TFailure("BMP bit fields other than blue, green, red and alpha bytes are not supported");
    TResult<BmpLayout> layout = ComputeLayout(h, headerEnd, PixmapLimitFor(stream));
    if (layout && !StreamCanHold(stream, layout->fileEnd - headerEnd))
        return TFailure(
            ShortfallText("BMP", "pixel data", layout->fileEnd - headerEnd, StreamBytesLeft(stream)));
    return layout;
}

// Palette entries past what the file supplies stay black; entries past what
// the depth can index are read past.
void ReadPalette(TStream &stream, const BmpHeader &h, const BmpLayout &l, std::vector<uint8_t> &table)
{
    const int64_t tableEntries = int64_t{1} << h.bitsPerPixel;
    table.assign(tableEntries * PALETTE_ENTRY_BYTES, 0);
    const int64_t stored = std::min(l.paletteEntries, tableEntries);
    stream.ReadBytes(table.data(), static_cast<int>(stored * PALETTE_ENTRY_BYTES));
    stream.SkipBytes(static_cast<int>((l.paletteEntries - stored) * PALETTE_ENTRY_BYTES));
}

// One stored row of palette indices into width blue-green-red-x entries.
void ExpandIndices(const uint8_t *row, int bitsPerPixel, int width, const std::vector<uint8_t> &table,
                   uint8_t *entries)
{
    for (int x = 0; x < width; ++x) {
        int index;
        if (bitsPerPixel == 1)
            index = (row[x >> 3] >> (7 - (x & 7))) & 1;
        else if (bitsPerPixel == 4)
            index = (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
        else
            index = row[x];
        std::memcpy(entries + x * 4, table.data() + index * PALETTE_ENTRY_BYTES, 4);
    }
}

class TBmpReader : public TImageReader {
  public:
    const char *FormatName() const override { return "BMP"; }
    bool Recognise(const PStream &stream) override { return ReadSignature(*stream, _header); }

    TResult<TPixmapShape> ReadHeader(const PStream &stream) override
    {
        TResult<BmpLayout> layout = ReadLayout(*stream, _header);
        if (!layout)
            return layout.Failure();
        _layout = *layout;
        return TPixmapShape{_header.width, _layout.rows, _layout.format};
    }

    TStatus ReadPixels(const PStream &in, TPixmap &pixmap) override
    {
        TStream &stream = *in;
        const int width = _header.width;
        const int bits = _header.bitsPerPixel;
        std::vector<uint8_t> table;
        if (IsPaletted(bits))
            ReadPalette(stream, _header, _layout, table);
        stream.SkipBytes(static_cast<int>(_layout.rowsStart - _layout.paletteEnd));

        // A zero width stores no bytes per row: nothing to read, however many rows.
        if (_layout.rowBytes == 0 || _layout.rows == 0)
            return TStatus();

        std::vector<uint8_t> row(_layout.rowBytes);
        std::vector<uint8_t> entries(IsPaletted(bits) ? width * 4 : 0);
        bool anyAlpha = false;
        for (int i = 0; i < _layout.rows; ++i) {
            const int y = _layout.topDown ? i : _layout.rows - 1 - i;
            uint8_t *dst = pixmap.PixelPtr(0, y);
            if (bits == 24) {
                // Straight into the pixmap: the file's row is its pixels
                // already, and a copy would touch every row once more.
                const int pixelBytes = width * 3;
                stream.ReadBytes(dst, pixelBytes);
                stream.ReadBytes(row.data(), static_cast<int>(_layout.rowBytes) - pixelBytes);
                continue;
            }
            stream.ReadBytes(row.data(), static_cast<int>(_layout.rowBytes));
            if (IsPaletted(bits)) {
                ExpandIndices(row.data(), bits, width, table, entries.data());
                ConvertPixels(entries.data(), FMT_BGRA8888, dst, FMT_BGR888, width);
            } else {
                ConvertPixels(row.data(), FMT_BGRA8888, dst, FMT_BGRA8888, width);
                anyAlpha = anyAlpha || HasAlpha(row.data(), width);
            }
        }
        // Many writers leave the fourth byte 0 and mean no alpha at all.
        if (bits == 32 && !anyAlpha)
            MakeOpaque(pixmap);
        return TStatus();
    }

  private:
    BmpHeader _header;
    BmpLayout _layout;
};

} // namespace

std::unique_ptr<TImageReader> TPixmapLoaderBMP::NewReader() const { return std::make_unique<TBmpReader>(); }

void InitBMPCodec() { RegisterStandardLoaders(); }

} // namespace cubestrip
