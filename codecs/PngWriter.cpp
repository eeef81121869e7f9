// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "codecs/PngWriter.h"
#include "codecs/LastFailures.h"

#include <algorithm>
#include <vector>

#include "codecs/PngGlue.h"
#include "codecs/ReaderLimits.h"
#include "runtime/Path.h"
#include "runtime/Progress.h"
#include "stream/ReplacementStream.h"

namespace cubestrip {

namespace {

// libpng calls this after each row it has written.
void RowWritten(png_structp png, png_uint_32 row, int) noexcept
{
    const TPNGContext *context = PNGContextOf(png);
    ReportProgress(PROGRESS_WRITING, row, context ? context->rowsToWrite : 0);
}
// libpng refuses a side of 0 or beyond its limits, and fails on zlib errors.
const TString kEncoderRefusal = u"the PNG encoder refused the image";
const TString kEncoderOutOfMemory = u"memory ran out while the PNG was encoded";

// Owns the write and info structures; made before any recovery point so that
// every way out destroys them.
class TPNGWriteStructs {
  public:
    explicit TPNGWriteStructs(TPNGContext *context)
    {
        png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, context, PNGErrorHandler, PNGWarningHandler,
                                        context, PNGMalloc, PNGFree);
        if (png)
            info = png_create_info_struct(png);
    }
    ~TPNGWriteStructs() { png_destroy_write_struct(&png, info ? &info : nullptr); }
    TPNGWriteStructs(const TPNGWriteStructs &) = delete;
    TPNGWriteStructs &operator=(const TPNGWriteStructs &) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;
};

struct THeaderArgs {
    png_uint_32 width;
    png_uint_32 height;
    int colorType;
    int level;
};

struct TImageArgs {
    png_bytepp rows;
    int transform;
};

struct TRowsArgs {
    png_bytepp rows;
    png_uint_32 count;
};

// Steps run under RunPNGStep: plain libpng calls and plain data only.

void SetHeaderStep(png_structp png, png_infop info, void *arg)
{
    const auto *header = static_cast<const THeaderArgs *>(arg);
    png_set_write_fn(png, nullptr, StreamWritePNG, StreamFlushPNG);
    PNGContextOf(png)->rowsToWrite = header->height;
    png_set_write_status_fn(png, RowWritten);
    png_set_user_limits(png, PNG_MAX_SIDE, PNG_MAX_SIDE);
    png_set_compression_level(png, header->level);
    png_set_IHDR(png, info, header->width, header->height, 8, header->colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
}

void WriteImageStep(png_structp png, png_infop info, void *arg)
{
    const auto *image = static_cast<const TImageArgs *>(arg);
    png_set_rows(png, info, image->rows);
    png_write_png(png, info, image->transform, nullptr);
}

// What png_write_png does before the rows, so that rows written a band at
// a time make the same bytes.
void WriteInfoStep(png_structp png, png_infop info, void *arg)
{
    png_write_info(png, info);
    if (*static_cast<const int *>(arg) & PNG_TRANSFORM_BGR)
        png_set_bgr(png);
}

void WriteRowsStep(png_structp png, png_infop, void *arg)
{
    const auto *rows = static_cast<const TRowsArgs *>(arg);
    png_write_rows(png, rows->rows, rows->count);
}

void WriteEndStep(png_structp png, png_infop info, void *) { png_write_end(png, info); }

// How libpng takes the pixels of a format.
struct TPNGLayout {
    int colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    int transform = PNG_TRANSFORM_IDENTITY;
    bool convert = false; // through an FMT_RGBA8888 copy
};

TPNGLayout LayoutFor(int format)
{
    TPNGLayout layout;
    switch (format) {
    case FMT_I8: layout.colorType = PNG_COLOR_TYPE_GRAY; break;
    case FMT_RGB888: layout.colorType = PNG_COLOR_TYPE_RGB; break;
    case FMT_BGR888:
        layout.colorType = PNG_COLOR_TYPE_RGB;
        layout.transform = PNG_TRANSFORM_BGR;
        break;
    case FMT_RGBA8888: break;
    case FMT_BGRA8888: layout.transform = PNG_TRANSFORM_BGR; break;
    default: layout.convert = true; break;
    }
    return layout;
}

// Runs one step; false when libpng failed, after raising a parked stream
// exception again.
bool Step(const TPNGContext &context, const TPNGWriteStructs &structs, TPNGStep step, void *arg)
{
    if (RunPNGStep(structs.png, structs.info, step, arg))
        return true;
    RaiseCallbackFailure(context);
    return false;
}

// Sets the header of an encode. A negative side becomes a huge one, which
// libpng refuses like any other size beyond its limits.
bool StartEncode(const TPNGContext &context, const TPNGWriteStructs &structs, int width, int height,
                 int colorType, int level)
{
    if (!structs.png || !structs.info)
        return false;
    THeaderArgs header{static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), colorType, level};
    return Step(context, structs, SetHeaderStep, &header);
}

// Encodes the pixmap into the context's stream. 1 on success, 0 when libpng
// failed; a parked stream exception is raised again.
int EncodePNG(TPNGContext &context, const PPixmap &pixmap, int level)
{
    const TPNGLayout layout = LayoutFor(pixmap->format);
    TPNGWriteStructs structs(&context);
    if (!StartEncode(context, structs, pixmap->width, pixmap->height, layout.colorType, level))
        return 0;

    // Formats libpng cannot take as they are go through a converted copy;
    // the caller's pixmap is never touched.
    const PPixmap source = layout.convert ? pixmap->Convert(FMT_RGBA8888) : pixmap;
    std::vector<png_bytep> rows(static_cast<size_t>(source->height));
    for (int y = 0; y < source->height; ++y)
        rows[y] = source->PixelPtr(0, y);

    TImageArgs image{rows.data(), layout.transform};
    return Step(context, structs, WriteImageStep, &image) ? 1 : 0;
}

// EncodePNG's file, its rows taken a band at a time. The bands are asked for
// outside every libpng step, so what they raise never crosses libpng.
int EncodeBands(TPNGContext &context, int width, int height, int format, const TPNGBandSource &bands,
                int level)
{
    const TPNGLayout layout = LayoutFor(format);
    TPNGWriteStructs structs(&context);
    if (!StartEncode(context, structs, width, height, layout.colorType, level))
        return 0;
    int transform = layout.transform;
    if (!Step(context, structs, WriteInfoStep, &transform))
        return 0;
    std::vector<png_bytep> rows;
    for (int y = 0; y < height;) {
        PPixmap band = bands(y);
        if (!band || band->format != format || band->width < width || band->height <= 0)
            throw TRuntimeException(std::string_view("PNG band does not fit the image"));
        if (layout.convert)
            band = band->Convert(FMT_RGBA8888);
        const int count = std::min(band->height, height - y);
        rows.resize(static_cast<size_t>(count));
        for (int j = 0; j < count; ++j)
            rows[size_t(j)] = band->PixelPtr(0, j);
        TRowsArgs args{rows.data(), static_cast<png_uint_32>(count)};
        if (!Step(context, structs, WriteRowsStep, &args))
            return 0;
        y += count;
    }
    return Step(context, structs, WriteEndStep, nullptr) ? 1 : 0;
}

// Why an encode failed: memory that ran out, whatever libpng made of it.
TString EncoderFailure(const TPNGContext &context)
{
    return context.memoryRanOut ? kEncoderOutOfMemory : kEncoderRefusal;
}

template <class Encode> int SaveToStream(const PStream &stream, const Encode &encode, TString &reason)
{
    TPNGContext context;
    TPNGStreamSlot slot(context, stream);
    if (!encode(context)) {
        reason = EncoderFailure(context);
        return 0;
    }
    slot.Close();
    return 1;
}

// A plain path: the PNG takes the target's place only once it is complete,
// so a failure never leaves an empty or partial file and never harms the file
// already there (see TReplacementStream for the cases written in place).
template <class Encode> int SaveToFile(const TString &target, const Encode &encode, TString &reason)
{
    const PReplacementStream file = TReplacementStream::Open(target, &reason);
    if (!file)
        return 0;
    TPNGContext context;
    TPNGStreamSlot slot(context, file);
    if (!encode(context)) {
        reason = EncoderFailure(context);
        return 0;
    }
    return file->Commit(&reason) ? 1 : 0;
}

template <class Encode> int SaveToTarget(const TSource &target, const Encode &encode, TString &reason)
{
    // "file::NAME" is saved as NAME is, taking the old file's place whole.
    if (const TString file = target.IsText() ? FileNameOf(target.Text()) : TString(); !file.empty())
        return SaveToFile(file, encode, reason);
    PStream stream = WriteStream(target);
    if (!stream) {
        reason = u"the target cannot be opened for writing";
        return 0;
    }
    return SaveToStream(stream, encode, reason);
}

// The reason is published when the save ends, so that a save made inside
// this one (by a band source) cannot leave its own behind.
template <class Encode> int SaveTo(const TSource &target, const Encode &encode)
{
    RecordSaveFailure(TString()); // a save that raises gives no reason
    TString reason;
    const int saved = SaveToTarget(target, encode, reason);
    RecordSaveFailure(saved ? TString() : reason);
    return saved;
}

} // namespace

int SavePixmapPNG(const PPixmap &pixmap, const TSource &target, int compression)
{
    if (!pixmap) {
        RecordSaveFailure(u"the image is null");
        return 0;
    }
    const int level = std::clamp(compression, 0, 9);
    return SaveTo(target, [&](TPNGContext &context) { return EncodePNG(context, pixmap, level); });
}

int SaveBandsPNG(int width, int height, int format, const TPNGBandSource &bands, const TSource &target,
                 int compression)
{
    if (!bands) {
        RecordSaveFailure(u"no bands were given");
        return 0;
    }
    const int level = std::clamp(compression, 0, 9);
    return SaveTo(target, [&](TPNGContext &context) {
        return EncodeBands(context, width, height, format, bands, level);
    });
}

} // namespace cubestrip
