// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "codecs/JpegReader.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "codecs/JpegGlue.h"
#include "codecs/ReaderLimits.h"
#include "stream/StreamExceptions.h"

namespace cubestrip {

namespace {

// Every JPEG starts with SOI and the first byte of the next marker.
constexpr int kSignatureBytes = 3;
constexpr JOCTET kSignature[kSignatureBytes] = {0xFF, 0xD8, 0xFF};

// Real progressive files have a dozen scans or so; a hostile one can have
// thousands, each a pass over the whole image.
constexpr int kMaxScans = 500;

// What libjpeg may take besides the coefficient arrays: tables, row buffers.
constexpr int64_t kWorkingBytes = int64_t(32) << 20;

// Steps run under RunJPEGStep: plain libjpeg calls and plain data only.

void ReadHeaderStep(TJPEGContext &context, void *) { jpeg_read_header(&context.cinfo, TRUE); }

void SetOutputStep(TJPEGContext &context, void *arg)
{
    jpeg_decompress_struct &cinfo = context.cinfo;
    cinfo.out_color_space = *static_cast<J_COLOR_SPACE *>(arg);
    // libjpeg's defaults, stated: the decode djpeg and the common image
    // libraries give.
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.do_fancy_upsampling = TRUE;
    cinfo.do_block_smoothing = TRUE;
    cinfo.scale_num = cinfo.scale_denom = 1;
    cinfo.quantize_colors = FALSE;
    jpeg_calc_output_dimensions(&cinfo);
}

void DecodeStep(TJPEGContext &context, void *arg)
{
    jpeg_decompress_struct &cinfo = context.cinfo;
    JSAMPARRAY rows = static_cast<JSAMPARRAY>(arg);
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height)
        jpeg_read_scanlines(&cinfo, rows + cinfo.output_scanline,
                            cinfo.output_height - cinfo.output_scanline);
    // On to EOI: damage after the last row is refused as well.
    jpeg_finish_decompress(&cinfo);
}

std::string SizeText(const jpeg_decompress_struct &cinfo)
{
    return std::to_string(cinfo.image_width) + " x " + std::to_string(cinfo.image_height);
}

// The reason for a step libjpeg ended; raises what a callback met and a
// stream that ran out, which TImageLoader names as data that ends early.
TFailure Refusal(const TJPEGContext &context, TJPEGStop stop)
{
    const std::string message = context.message;
    switch (stop) {
    case JPEG_STOP_CALLBACK: std::rethrow_exception(context.parked);
    case JPEG_STOP_DATA_END: throw TStreamReadException();
    case JPEG_STOP_WARNING: return TFailure("JPEG data is damaged (" + message + ")");
    case JPEG_STOP_SCANS: return TFailure("JPEG has more than " + std::to_string(kMaxScans) + " scans");
    default: break;
    }
    switch (context.errors.msg_code) {
    case JERR_BAD_PRECISION:
        return TFailure("JPEG of " + std::to_string(context.cinfo.data_precision) +
                        "-bit samples is not supported");
    case JERR_IMAGE_TOO_BIG:
        return TFailure("JPEG image of " + SizeText(context.cinfo) + " pixels is beyond " +
                        std::to_string(JPEG_MAX_SIDE) + " a side");
    case JERR_OUT_OF_MEMORY: return TFailure("JPEG could not be read: memory ran out");
    case JERR_NO_BACKING_STORE: return TFailure("JPEG needs more memory than its size allows");
    default: return TFailure("JPEG data is not valid (" + message + ")");
    }
}

// Blocks of one component over the whole image, as libjpeg stores its
// coefficients: whole MCUs.
int64_t CoefficientBlocks(const jpeg_component_info &component)
{
    const int64_t h = component.h_samp_factor, v = component.v_samp_factor;
    const int64_t across = (int64_t(component.width_in_blocks) + h - 1) / h * h;
    const int64_t down = (int64_t(component.height_in_blocks) + v - 1) / v * v;
    return across * down;
}

// The bytes still to be read: what libjpeg holds and what the stream has
// left; -1 when the stream cannot tell.
int64_t BytesLeft(const jpeg_decompress_struct &cinfo, TStream &stream)
{
    const int64_t left = StreamBytesLeft(stream);
    return left == -1 ? -1 : left + int64_t(cinfo.src->bytes_in_buffer);
}

// Every block of a Huffman-coded scan takes at least one bit, so the first
// scan alone needs that many; arithmetic coding can take less and is not
// judged, nor is a stream that cannot tell its size.
bool PlausibleForStream(const jpeg_decompress_struct &cinfo, int64_t left)
{
    if (left == -1 || cinfo.arith_code)
        return true;
    int64_t blocks = 0;
    for (int i = 0; i < cinfo.comps_in_scan; ++i)
        blocks += int64_t(cinfo.cur_comp_info[i]->width_in_blocks) * cinfo.cur_comp_info[i]->height_in_blocks;
    return blocks <= 8 * left;
}

class TJpegReader : public TImageReader {
  public:
    const char *FormatName() const override { return "JPEG"; }

    bool Recognise(const PStream &stream) override
    {
        stream->ReadBytes(_signature, kSignatureBytes);
        for (int i = 0; i < kSignatureBytes; ++i)
            if (_signature[i] != kSignature[i])
                return false;
        return true;
    }

    TResult<TPixmapShape> ReadHeader(const PStream &stream) override
    {
        if (!_context.created)
            return TFailure("JPEG reader could not be set up (no memory)");
        // Borrowed for the reader's life, which is the load's.
        _context.stream = stream;
        _context.replay = _signature;
        _context.replayLeft = kSignatureBytes;
        _context.maxScans = kMaxScans;
        jpeg_decompress_struct &cinfo = _context.cinfo;

        if (const TJPEGStop stop = RunJPEGStep(_context, ReadHeaderStep, nullptr))
            return Refusal(_context, stop);

        J_COLOR_SPACE out;
        int format;
        switch (cinfo.jpeg_color_space) {
        case JCS_GRAYSCALE:
            out = JCS_GRAYSCALE;
            format = FMT_I8;
            break;
        case JCS_YCbCr:
        case JCS_RGB:
            out = JCS_RGB;
            format = FMT_RGB888;
            break;
        case JCS_CMYK:
        case JCS_YCCK: return TFailure("CMYK JPEG is not supported");
        default:
            return TFailure("JPEG of " + std::to_string(cinfo.num_components) +
                            " components in no known colour space is not supported");
        }
        if (const TJPEGStop stop = RunJPEGStep(_context, SetOutputStep, &out))
            return Refusal(_context, stop);
        const int width = static_cast<int>(cinfo.output_width);
        const int height = static_cast<int>(cinfo.output_height);
        if (cinfo.image_width > unsigned(JPEG_MAX_SIDE) || cinfo.image_height > unsigned(JPEG_MAX_SIDE))
            return TFailure("JPEG image of " + SizeText(cinfo) + " pixels is beyond " +
                            std::to_string(JPEG_MAX_SIDE) + " a side");
        if (cinfo.output_width != cinfo.image_width || cinfo.output_height != cinfo.image_height ||
            cinfo.output_components != BytesPerPixel(format))
            return TFailure("JPEG pixel layout is not supported");
        if (const int64_t left = BytesLeft(cinfo, *stream); !PlausibleForStream(cinfo, left)) {
            if (left == 0)
                throw TStreamReadException(); // the file ends at its first scan
            return TFailure("JPEG image of " + SizeText(cinfo) + " pixels cannot come from the " +
                            ByteCountText(left) + " left in the file");
        }
        // Refuse what no pixmap can hold before asking for it.
        const int64_t pitch = CountRowBytes(width, int64_t(8) * BytesPerPixel(format), PIXMAP_ROW_ALIGN);
        if (CountBlockBytes(pitch, height, PixmapLimitFor(*stream)) < 0)
            return TFailure("JPEG image of " + SizeText(cinfo) + " pixels is too large");

        // libjpeg keeps a multi-scan image's coefficients whole; beyond what
        // the header needs for them it gets no more, and finds no backing
        // store to spill to.
        int64_t coefficientBytes = 0;
        for (int i = 0; i < cinfo.num_components; ++i)
            coefficientBytes += CoefficientBlocks(cinfo.comp_info[i]) * int64_t(sizeof(JBLOCK));
        cinfo.mem->max_memory_to_use = static_cast<long>(
            std::min<int64_t>(coefficientBytes + kWorkingBytes,
                              std::numeric_limits<long>::max())); // long is 32 bits on Windows
        return TPixmapShape{width, height, format};
    }

    TStatus ReadPixels(const PStream &, TPixmap &pixmap) override
    {
        // libjpeg writes the rows straight into the pixmap: the layouts match.
        std::vector<JSAMPROW> rows(static_cast<size_t>(pixmap.height));
        for (int y = 0; y < pixmap.height; ++y)
            rows[y] = pixmap.PixelPtr(0, y);
        if (const TJPEGStop stop = RunJPEGStep(_context, DecodeStep, rows.data()))
            return Refusal(_context, stop);
        return TStatus();
    }

  private:
    JOCTET _signature[kSignatureBytes] = {};
    TJPEGContext _context;
};

} // namespace

std::unique_ptr<TImageReader> TPixmapLoaderJPEG::NewReader() const { return std::make_unique<TJpegReader>(); }

PPixmap LoadPixmapJPEG(const TSource &source)
{
    PStream stream = ReadStream(source);
    if (!stream)
        return nullptr;
    TStreamCloser closer(stream);
    return TPixmapLoaderJPEG().LoadPixmap(stream);
}

void InitJPEGCodec() { RegisterStandardLoaders(); }

} // namespace cubestrip
