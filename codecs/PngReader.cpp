// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "codecs/PngReader.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "codecs/ImageReader.h"
#include "codecs/PngGlue.h"
#include "codecs/ReaderLimits.h"

namespace cubestrip {

namespace {

// The side limit in libpng's own type.
constexpr png_uint_32 kMaxSide = PNG_MAX_SIDE;

// Deflate cannot expand data by more than about 1032 to 1: a stream with
// fewer bytes left than that cannot hold the pixels its IHDR declares.
constexpr int64_t kMaxInflateRatio = 1032;

// No block libpng needs for a real image comes near this: a row of the widest
// image is 8 MB, and libpng caps decompressed text and profiles at 8 MB.
constexpr int64_t kAllocationFloor = int64_t(32) << 20;

// A chunk is read whole into one block; a block that the rest of the stream
// could not fill would only end in a short read, after libpng had cleared it.
// A stream of unknown size is not judged.
int64_t AllocationLimit(const PStream &stream)
{
    const int64_t size = stream->Size();
    const int64_t pos = stream->Pos();
    if (size <= 0 || pos == -1)
        return 0;
    return std::max(kAllocationFloor, 2 * (size - pos));
}

// Owns the read and info structures; made before any recovery point so that
// every way out destroys them.
class TPNGReadStructs {
  public:
    explicit TPNGReadStructs(TPNGContext *context)
    {
        png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, context, PNGErrorHandler, PNGWarningHandler,
                                       context, PNGMalloc, PNGFree);
        if (png)
            info = png_create_info_struct(png);
    }
    ~TPNGReadStructs() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    TPNGReadStructs(const TPNGReadStructs &) = delete;
    TPNGReadStructs &operator=(const TPNGReadStructs &) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;
};

// The header as stored, before any transform.
struct TStoredHeader {
    png_uint_32 width;
    png_uint_32 height;
    int bitDepth;
    int colorType;
    int channels;
    int hasTRNS;
};

constexpr int kSignatureBytes = 8;
// The IHDR chunk that must come first: length, type, 13 bytes, CRC.
constexpr int kIhdrChunkBytes = 25;

png_uint_32 BigEndian32(const png_byte *p)
{
    return png_uint_32(p[0]) << 24 | png_uint_32(p[1]) << 16 | png_uint_32(p[2]) << 8 | p[3];
}

// Channels of a stored colour type; 0 for a type PNG does not define.
int ChannelsOf(int colorType)
{
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_PALETTE: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 0;
    }
}

bool IsValidDepth(int colorType, int depth)
{
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case PNG_COLOR_TYPE_PALETTE: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    default: return depth == 8 || depth == 16;
    }
}

// Reads an IHDR chunk as libpng would judge it.
TResult<TStoredHeader> ParseIhdr(const png_byte chunk[kIhdrChunkBytes])
{
    if (BigEndian32(chunk) != 13 || std::memcmp(chunk + 4, "IHDR", 4) != 0)
        return TFailure("PNG does not start with its IHDR chunk");
    if (crc32(0, chunk + 4, 4 + 13) != BigEndian32(chunk + 21))
        return TFailure("PNG IHDR chunk is damaged (CRC mismatch)");
    TStoredHeader h{};
    h.width = BigEndian32(chunk + 8);
    h.height = BigEndian32(chunk + 12);
    h.bitDepth = chunk[16];
    h.colorType = chunk[17];
    h.channels = ChannelsOf(h.colorType);
    const std::pair<const char *, png_uint_32> sides[] = {{"width", h.width}, {"height", h.height}};
    for (const auto &[name, side] : sides) {
        const std::string text = std::string("PNG ") + name + " " + std::to_string(side);
        if (side == 0)
            return TFailure(text + " is not valid");
        if (side > kMaxSide)
            return TFailure(text + " is beyond " + std::to_string(kMaxSide));
    }
    if (h.channels == 0)
        return TFailure("PNG colour type " + std::to_string(h.colorType) + " is not valid");
    if (!IsValidDepth(h.colorType, h.bitDepth))
        return TFailure("PNG bit depth " + std::to_string(h.bitDepth) + " with colour type " +
                        std::to_string(h.colorType) + " is not valid");
    if (chunk[18] != 0)
        return TFailure("PNG compression method " + std::to_string(chunk[18]) + " is not valid");
    if (chunk[19] != 0)
        return TFailure("PNG filter method " + std::to_string(chunk[19]) + " is not valid");
    if (chunk[20] > 1)
        return TFailure("PNG interlace method " + std::to_string(chunk[20]) + " is not valid");
    return h;
}

// The ancillary chunks libpng reads itself and refuses before IHDR
// ("missing IHDR"), even where the load tells it to pass over their
// contents: letting them pass would take files libpng's own reading refuses.
constexpr const char *kKnownAncillary[] = {"bKGD", "cHRM", "eXIf", "gAMA", "hIST", "iCCP",
                                           "iTXt", "oFFs", "pCAL", "pHYs", "sBIT", "sCAL",
                                           "sPLT", "sRGB", "tEXt", "tIME", "tRNS", "zTXt"};

// Whether libpng passes over a chunk that comes before IHDR: an ancillary
// chunk with a valid name and length that it does not know. Its CRC is not
// checked: a bad one only costs libpng a warning.
bool IsSkippedBeforeIhdr(const png_byte header[8])
{
    if (BigEndian32(header) > 0x7FFFFFFFu)
        return false;
    for (int i = 4; i < 8; ++i) {
        const png_byte c = header[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return false;
    }
    if ((header[4] & 0x20) == 0)
        return false;
    for (const char *known : kKnownAncillary)
        if (std::memcmp(header + 4, known, 4) == 0)
            return false;
    return true;
}

// The reason for a step that libpng ended with an error.
TFailure LibpngRefusal(const TPNGContext &context)
{
    const std::string message = context.errorMessage;
    // libpng names it in its own words ("Out of memory", "insufficient memory").
    if (context.memoryRanOut)
        return TFailure("PNG could not be read: memory ran out");
    // "Not enough image data", "Too much image data": rows and IDAT disagree.
    if (message.find("image data") != std::string::npos)
        return TFailure("PNG image data does not match its size");
    if (message.empty())
        return TFailure("PNG data is not valid");
    return TFailure("PNG data is not valid (" + message + ")");
}

// The rows as libpng will deliver them after the transforms.
struct TDeliveredLayout {
    int bitDepth;
    int colorType;
    int channels;
    png_size_t rowBytes;
};

// Steps run under RunPNGStep: plain libpng calls and plain data only.

void ReadHeaderStep(png_structp png, png_infop info, void *arg)
{
    auto *header = static_cast<TStoredHeader *>(arg);
    png_set_sig_bytes(png, kSignatureBytes);
    png_set_read_fn(png, nullptr, StreamReadPNG);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    // Only IHDR, PLTE, tRNS, IDAT and IEND can change a pixel here: every
    // other chunk, known or not, is passed over without being inflated or
    // kept, and a bad CRC on one costs nothing but a dropped warning.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);
    header->width = png_get_image_width(png, info);
    header->height = png_get_image_height(png, info);
    header->bitDepth = png_get_bit_depth(png, info);
    header->colorType = png_get_color_type(png, info);
    header->channels = png_get_channels(png, info);
    header->hasTRNS = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
}

void SetTransformsStep(png_structp png, png_infop info, void *arg)
{
    auto *layout = static_cast<TDeliveredLayout *>(arg);
    const int storedType = png_get_color_type(png, info);
    const bool greyWithAlpha = storedType == PNG_COLOR_TYPE_GRAY_ALPHA ||
                               (storedType == PNG_COLOR_TYPE_GRAY && png_get_valid(png, info, PNG_INFO_tRNS));
    // The same transforms as png_read_png with PNG_TRANSFORM_STRIP_16 |
    // PNG_TRANSFORM_EXPAND, applied by hand so the image can be checked first.
    png_set_strip_16(png);
    png_set_expand(png);
    // Grey with alpha is stored as g, g, g, a; letting libpng spread the grey
    // puts the rows straight into the pixmap with no second copy.
    if (greyWithAlpha)
        png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    layout->bitDepth = png_get_bit_depth(png, info);
    layout->colorType = png_get_color_type(png, info);
    layout->channels = png_get_channels(png, info);
    layout->rowBytes = png_get_rowbytes(png, info);
}

void ReadImageStep(png_structp png, png_infop info, void *arg)
{
    png_read_image(png, static_cast<png_bytepp>(arg));
    png_read_end(png, info);
}

// Whether the pixel data IHDR declares can come out of what is left of the
// stream. Streams that cannot tell their size are not judged.
bool PlausibleForStream(const TStoredHeader &header, const PStream &stream)
{
    const int64_t size = stream->Size();
    const int64_t left = StreamBytesLeft(*stream);
    if (size <= 0 || left == -1)
        return true;
    const int64_t bitsPerPixel = int64_t(header.bitDepth) * header.channels;
    const int64_t rowBytes = (int64_t(header.width) * bitsPerPixel + 7) / 8;
    const int64_t stored = int64_t(header.height) * rowBytes;
    return stored <= kMaxInflateRatio * left;
}

int FormatFor(const TDeliveredLayout &layout)
{
    if (layout.bitDepth != 8)
        return FMT_NONE;
    switch (layout.colorType) {
    case PNG_COLOR_TYPE_GRAY: return FMT_I8;
    case PNG_COLOR_TYPE_RGB: return FMT_RGB888;
    case PNG_COLOR_TYPE_RGB_ALPHA: return FMT_RGBA8888;
    default: return FMT_NONE;
    }
}

// One step under libpng's recovery point; what a callback met is raised once
// libpng has been left.
bool Run(const TPNGReadStructs &structs, const TPNGContext &context, TPNGStep step, void *arg)
{
    const int finished = RunPNGStep(structs.png, structs.info, step, arg);
    RaiseCallbackFailure(context);
    return finished != 0;
}

std::string SizeText(const TStoredHeader &header)
{
    return std::to_string(header.width) + " x " + std::to_string(header.height);
}

TFailure ImplausibleForStream(const TStoredHeader &header, TStream &stream)
{
    return TFailure("PNG image of " + SizeText(header) + " pixels cannot come from the " +
                    ByteCountText(StreamBytesLeft(stream)) + " left in the file");
}

// The probe judges IHDR alone; the load lets libpng read on to the image data
// and set its transforms before it takes the pixmap.
class TPngReader : public TImageReader {
  public:
    const char *FormatName() const override { return "PNG"; }

    bool Recognise(const PStream &stream) override
    {
        png_byte signature[kSignatureBytes];
        stream->ReadBytes(signature, kSignatureBytes);
        return png_sig_cmp(signature, 0, kSignatureBytes) == 0;
    }

    TResult<TImageSize> ProbeHeader(const PStream &stream) override
    {
        const TResult<TStoredHeader> header = ReadIhdr(stream);
        if (!header)
            return header.Failure();
        if (!PlausibleForStream(*header, stream))
            return ImplausibleForStream(*header, *stream);
        return TImageSize{static_cast<int>(header->width), static_cast<int>(header->height)};
    }

    TResult<TPixmapShape> ReadHeader(const PStream &stream) override
    {
        const TResult<TStoredHeader> stored = ReadIhdr(stream);
        if (!stored)
            return stored.Failure();
        _header = *stored;

        // Borrowed for the reader's life, which is the load's.
        _context.currentPNGStream = stream;
        _context.allocationLimit = AllocationLimit(stream);
        _context.replay = _ihdr;
        _context.replayLeft = kIhdrChunkBytes;
        _structs.emplace(&_context);
        if (!_structs->png || !_structs->info)
            return TFailure("PNG reader could not be set up (no memory)");

        if (!Run(*_structs, _context, ReadHeaderStep, &_header))
            return LibpngRefusal(_context);
        // Refuse a tiny file that promises a huge image before libpng sets up
        // anything of that size.
        if (!PlausibleForStream(_header, stream))
            return ImplausibleForStream(_header, *stream);

        TDeliveredLayout layout{};
        if (!Run(*_structs, _context, SetTransformsStep, &layout))
            return LibpngRefusal(_context);
        const int format = FormatFor(layout);
        const int width = static_cast<int>(_header.width);
        const int height = static_cast<int>(_header.height);
        if (format == FMT_NONE || int64_t(layout.rowBytes) != int64_t(width) * BytesPerPixel(format))
            return TFailure("PNG pixel layout is not supported");
        // Refuse what no pixmap can hold before asking for it.
        const int64_t pitch = CountRowBytes(width, int64_t(8) * BytesPerPixel(format), PIXMAP_ROW_ALIGN);
        if (CountBlockBytes(pitch, height, PixmapLimitFor(*stream)) < 0)
            return TFailure("PNG image of " + SizeText(_header) + " pixels is too large");
        return TPixmapShape{width, height, format};
    }

    TStatus ReadPixels(const PStream &, TPixmap &pixmap) override
    {
        // libpng writes the rows straight into the pixmap: the layouts match.
        std::vector<png_bytep> rows(static_cast<size_t>(pixmap.height));
        for (int y = 0; y < pixmap.height; ++y)
            rows[y] = pixmap.PixelPtr(0, y);
        if (!Run(*_structs, _context, ReadImageStep, rows.data()))
            return LibpngRefusal(_context);
        return TStatus();
    }

  private:
    // Takes IHDR where libpng would: after the signature, past the ancillary
    // chunks it passes over (see IsSkippedBeforeIhdr). libpng is later
    // handed IHDR alone, as it would have skipped the rest.
    TResult<TStoredHeader> ReadIhdr(const PStream &stream)
    {
        constexpr int kChunkHeaderBytes = 8;
        for (;;) {
            stream->ReadBytes(_ihdr, kChunkHeaderBytes);
            if (std::memcmp(_ihdr + 4, "IHDR", 4) == 0 || !IsSkippedBeforeIhdr(_ihdr))
                break;
            // Its data and CRC; at most 2^31 + 3 bytes, skipped in int pieces.
            int64_t left = int64_t(BigEndian32(_ihdr)) + 4;
            while (left > 0) {
                const int piece = static_cast<int>(std::min<int64_t>(left, 1 << 30));
                stream->SkipBytes(piece);
                left -= piece;
            }
        }
        stream->ReadBytes(_ihdr + kChunkHeaderBytes, kIhdrChunkBytes - kChunkHeaderBytes);
        return ParseIhdr(_ihdr);
    }

    // libpng is given the IHDR bytes again from here.
    png_byte _ihdr[kIhdrChunkBytes] = {};
    TStoredHeader _header{};
    // Declared before the structs, which point at it until they are gone.
    TPNGContext _context;
    std::optional<TPNGReadStructs> _structs;
};

} // namespace

std::unique_ptr<TImageReader> TPixmapLoaderPNG::NewReader() const { return std::make_unique<TPngReader>(); }

PPixmap LoadPixmapPNG(const TSource &source)
{
    PStream stream = ReadStream(source);
    if (!stream)
        return nullptr;
    TStreamCloser closer(stream);
    return TPixmapLoaderPNG().LoadPixmap(stream);
}

void InitPNGCodec() { RegisterStandardLoaders(); }

} // namespace cubestrip
