// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "codecs/TgaReader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "codecs/ImageReader.h"
#include "codecs/ReaderLimits.h"
#include "codecs/ReaderRows.h"

namespace cubestrip {

namespace {

constexpr int TYPE_TRUE_COLOUR = 2;
constexpr int TYPE_TRUE_COLOUR_RLE = 10;

// Image descriptor: where the first stored pixel lies.
constexpr int RIGHT_TO_LEFT_BIT = 0x10;
constexpr int TOP_FIRST_BIT = 0x20;

constexpr int RUN_PACKET_BIT = 0x80;
constexpr int MAX_PACKET_PIXELS = 128;

void ReadFileHeader(TStream &stream, tgahdr &h)
{
    uint8_t head[8];
    stream.ReadBytes(head, sizeof head);
    h.idlen = head[0];
    h.colourmaptype = head[1];
    h.imgtype = head[2];
    h.indexlo = head[3];
    h.indexhi = head[4];
    h.lenlo = head[5];
    h.lenhi = head[6];
    h.cosize = head[7];
    h.x0 = static_cast<uint16_t>(stream.ReadShort());
    h.y0 = static_cast<uint16_t>(stream.ReadShort());
    h.width = static_cast<uint16_t>(stream.ReadShort());
    h.height = static_cast<uint16_t>(stream.ReadShort());
    h.psize = static_cast<uint8_t>(stream.ReadByte());
    h.attbits = static_cast<uint8_t>(stream.ReadByte());
}

bool IsColourMapped(int imgtype) { return imgtype == 1 || imgtype == 9; }
bool IsGrey(int imgtype) { return imgtype == 3 || imgtype == 11; }
bool IsEntrySize(int bits) { return bits == 15 || bits == 16 || bits == 24 || bits == 32; }

// With no signature to go by, a TGA file is told by a header whose every
// field holds a value the format defines, decodable or not. Only such a file
// is given a reason when it is refused: anything else may be another format.
bool LooksLikeTga(const tgahdr &h)
{
    const bool knownType = IsColourMapped(h.imgtype) || IsGrey(h.imgtype) || h.imgtype == TYPE_TRUE_COLOUR ||
                           h.imgtype == TYPE_TRUE_COLOUR_RLE;
    if (h.colourmaptype > 1 || !knownType)
        return false;
    // Some writers give 8-bit entries to grey palettes.
    if (h.colourmaptype == 1 && h.cosize != 8 && !IsEntrySize(h.cosize))
        return false;
    if (h.psize != 8 && !IsEntrySize(h.psize))
        return false;
    return (h.attbits & 0xC0) == 0; // the two top bits were never given a meaning beyond 0
}

// Whether the header is one this reader decodes.
TStatus CheckHeader(const tgahdr &h)
{
    if (IsColourMapped(h.imgtype))
        return TFailure("TGA colour-mapped images are not supported");
    if (h.colourmaptype != 0)
        return TFailure("TGA images that carry a colour map are not supported");
    if (IsGrey(h.imgtype))
        return TFailure("TGA grey-scale images are not supported");
    if (h.imgtype != TYPE_TRUE_COLOUR && h.imgtype != TYPE_TRUE_COLOUR_RLE)
        return TFailure("TGA image type " + std::to_string(h.imgtype) + " is not supported");
    if (!IsEntrySize(h.psize))
        return TFailure("TGA with " + std::to_string(h.psize) + " bits per pixel is not supported");
    const std::pair<const char *, int> sides[] = {{"width", h.width}, {"height", h.height}};
    for (const auto &[name, side] : sides) {
        const std::string text = std::string("TGA ") + name + " " + std::to_string(side);
        if (side < TGA_MIN_SIDE)
            return TFailure(text + " is not valid");
        if (side > TGA_MAX_SIDE)
            return TFailure(text + " is beyond " + std::to_string(TGA_MAX_SIDE));
    }
    return TStatus();
}

struct TgaLayout {
    int pixelBytes = 0;
    int format = FMT_RGB888;
    int64_t leastDataBytes = 0; // what the file must still hold after the header
};

TResult<TgaLayout> ComputeLayout(const tgahdr &h)
{
    TgaLayout l;
    l.pixelBytes = (h.psize + 7) / 8;
    l.format = (h.psize == 16 || h.psize == 32) ? FMT_RGBA8888 : FMT_RGB888;
    const int64_t pixels = MultiplyCount(h.width, h.height);
    int64_t data;
    if (h.imgtype == TYPE_TRUE_COLOUR) {
        data = MultiplyCount(pixels, l.pixelBytes);
    } else {
        // At best every packet is a full run: one header byte and one pixel per 128 pixels.
        const int64_t packets = (pixels + MAX_PACKET_PIXELS - 1) / MAX_PACKET_PIXELS;
        data = MultiplyCount(packets, 1 + l.pixelBytes);
    }
    l.leastDataBytes = AddCount(h.idlen, data);
    const int64_t pixmapBytes =
        MultiplyCount(CountRowBytes(h.width, BytesPerPixel(l.format) * 8, PIXMAP_ROW_ALIGN), h.height);
    if (l.leastDataBytes < 0 || pixmapBytes < 0)
        return TFailure("TGA image is too large");
    return l;
}

// Decodes count stored pixels into the blue-green-red-alpha row, the first at
// x and the next ones step (1 or -1) apart.
void DecodePixels(const uint8_t *src, int psize, int count, uint8_t *row, int x, int step)
{
    for (int i = 0; i < count; ++i, x += step) {
        uint8_t *d = row + x * 4;
        if (psize == 15 || psize == 16) {
            const int v = src[0] | src[1] << 8;
            d[0] = static_cast<uint8_t>((v & 0x1F) << 3);
            d[1] = static_cast<uint8_t>(((v >> 5) & 0x1F) << 3);
            d[2] = static_cast<uint8_t>(((v >> 10) & 0x1F) << 3);
            // NOTE: a set top bit means transparent here, against the usual reading of the format.
            d[3] = (psize == 16 && (v & 0x8000)) ? 0 : 255;
            src += 2;
        } else if (psize == 24) {
            d[0] = src[0];
            d[1] = src[1];
            d[2] = src[2];
            d[3] = 255;
            src += 3;
        } else {
            d[0] = src[0];
            d[1] = src[1];
            d[2] = src[2];
            d[3] = src[3];
            src += 4;
        }
    }
}

// Run-length packets form one stream over the whole image: a packet may run
// on into the next row; whatever runs past the last pixel is never read.
class TRleDecoder {
  public:
    TRleDecoder(TStream &stream, int psize, int pixelBytes)
        : _stream(stream), _psize(psize), _pixelBytes(pixelBytes)
    {
    }

    // Fills count pixels of row starting at x, step apart; bytes is scratch
    // for up to count stored pixels.
    void DecodeRow(uint8_t *row, int count, int x, int step, uint8_t *bytes)
    {
        while (count > 0) {
            if (_left == 0) {
                const int packet = _stream.ReadByte();
                _isRun = (packet & RUN_PACKET_BIT) != 0;
                _left = (packet & (RUN_PACKET_BIT - 1)) + 1;
                if (_isRun) {
                    uint8_t stored[4];
                    _stream.ReadBytes(stored, _pixelBytes);
                    DecodePixels(stored, _psize, 1, _runPixel, 0, 1);
                }
            }
            const int n = std::min(_left, count);
            if (_isRun) {
                for (int i = 0; i < n; ++i, x += step)
                    std::memcpy(row + x * 4, _runPixel, 4);
            } else {
                _stream.ReadBytes(bytes, n * _pixelBytes);
                DecodePixels(bytes, _psize, n, row, x, step);
                x += n * step;
            }
            _left -= n;
            count -= n;
        }
    }

  private:
    TStream &_stream;
    int _psize;
    int _pixelBytes;
    int _left = 0; // pixels still due from the current packet
    bool _isRun = false;
    uint8_t _runPixel[4] = {}; // decoded, blue-green-red-alpha
};

class TTgaReader : public TImageReader {
  public:
    const char *FormatName() const override { return "TGA"; }

    // With no signature to go by, the whole header has to tell.
    bool Recognise(const PStream &stream) override
    {
        ReadFileHeader(*stream, _header);
        return CheckHeader(_header) || LooksLikeTga(_header);
    }

    TResult<TPixmapShape> ReadHeader(const PStream &stream) override
    {
        if (const TStatus checked = CheckHeader(_header); !checked)
            return checked.Failure();
        TResult<TgaLayout> layout = ComputeLayout(_header);
        if (!layout)
            return layout.Failure();
        if (!StreamCanHold(*stream, layout->leastDataBytes)) {
            const bool rle = _header.imgtype == TYPE_TRUE_COLOUR_RLE;
            return TFailure(ShortfallText("TGA", rle ? "run-length data" : "image data",
                                          layout->leastDataBytes, StreamBytesLeft(*stream), rle));
        }
        _layout = *layout;
        return TPixmapShape{_header.width, _header.height, _layout.format};
    }

    TStatus ReadPixels(const PStream &in, TPixmap &pixmap) override
    {
        TStream &stream = *in;
        const int width = _header.width;
        const int height = _header.height;
        stream.SkipBytes(_header.idlen);

        const bool topFirst = (_header.attbits & TOP_FIRST_BIT) != 0;
        const bool rightToLeft = (_header.attbits & RIGHT_TO_LEFT_BIT) != 0;
        const int startX = rightToLeft ? width - 1 : 0;
        const int step = rightToLeft ? -1 : 1;

        std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
        std::vector<uint8_t> bytes(static_cast<size_t>(width) * _layout.pixelBytes);
        TRleDecoder rle(stream, _header.psize, _layout.pixelBytes);
        bool anyAlpha = false;
        for (int i = 0; i < height; ++i) {
            if (_header.imgtype == TYPE_TRUE_COLOUR) {
                stream.ReadBytes(bytes.data(), static_cast<int>(bytes.size()));
                DecodePixels(bytes.data(), _header.psize, width, row.data(), startX, step);
            } else {
                rle.DecodeRow(row.data(), width, startX, step, bytes.data());
            }
            const int y = topFirst ? i : height - 1 - i;
            ConvertPixels(row.data(), FMT_BGRA8888, pixmap.PixelPtr(0, y), _layout.format, width);
            anyAlpha = anyAlpha || HasAlpha(row.data(), width);
        }
        // An alpha of 0 everywhere is a writer that never set it, not an invisible image.
        if (_layout.format == FMT_RGBA8888 && !anyAlpha)
            MakeOpaque(pixmap);
        return TStatus();
    }

  private:
    tgahdr _header{};
    TgaLayout _layout;
};

} // namespace

std::unique_ptr<TImageReader> TPixmapLoaderTGA::NewReader() const { return std::make_unique<TTgaReader>(); }

void InitTGACodec() { RegisterStandardLoaders(); }

} // namespace cubestrip
