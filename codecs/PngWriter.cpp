// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "codecs/PngWriter.h"

#include <algorithm>
#include <vector>

#include "codecs/PngGlue.h"
#include "codecs/ReaderLimits.h"
#include "runtime/Path.h"
#include "runtime/Progress.h"
#include "stream/ReplacementStream.h"

namespace cubestrip {

namespace {

// Each thread's own, as the load refusal is.
thread_local TString lastSaveFailure;

// Rows of the image being written; one PNG operation runs at a time on each
// thread.
thread_local png_uint_32 rowsToWrite = 0;

// Whether memory ran out in the last encode on this thread.
thread_local bool encoderOutOfMemory = false;

// libpng calls this after each row it has written.
void RowWritten(png_structp, png_uint_32 row, int) noexcept
{
    ReportProgress(PROGRESS_WRITING, row, rowsToWrite);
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

// Steps run under RunPNGStep: plain libpng calls and plain data only.

void SetHeaderStep(png_structp png, png_infop info, void *arg)
{
    const auto *header = static_cast<const THeaderArgs *>(arg);
    png_set_write_fn(png, nullptr, StreamWritePNG, StreamFlushPNG);
    rowsToWrite = header->height;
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

// Encodes the pixmap into currentPNGStream. 1 on success, 0 when libpng
// failed; a parked stream exception is raised again.
int EncodePNG(const PPixmap &pixmap, int level)
{
    int colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    int transform = PNG_TRANSFORM_IDENTITY;
    bool convert = false;
    switch (pixmap->format) {
    case FMT_I8: colorType = PNG_COLOR_TYPE_GRAY; break;
    case FMT_RGB888: colorType = PNG_COLOR_TYPE_RGB; break;
    case FMT_BGR888:
        colorType = PNG_COLOR_TYPE_RGB;
        transform = PNG_TRANSFORM_BGR;
        break;
    case FMT_RGBA8888: break;
    case FMT_BGRA8888: transform = PNG_TRANSFORM_BGR; break;
    default: convert = true; break;
    }

    TPNGContext context;
    TPNGWriteStructs structs(&context);
    // Whatever way the encoder fails, memory that ran out is the reason.
    struct TReasonOnExit {
        const TPNGContext &context;
        ~TReasonOnExit() { encoderOutOfMemory = context.memoryRanOut; }
    } reasonOnExit{context};
    if (!structs.png || !structs.info)
        return 0;

    // A negative side becomes a huge one, which libpng refuses like any other
    // size beyond its limits.
    THeaderArgs header{static_cast<png_uint_32>(pixmap->width), static_cast<png_uint_32>(pixmap->height),
                       colorType, level};
    if (!RunPNGStep(structs.png, structs.info, SetHeaderStep, &header)) {
        RaiseCallbackFailure(context);
        return 0;
    }

    // Formats libpng cannot take as they are go through a converted copy;
    // the caller's pixmap is never touched.
    const PPixmap source = convert ? pixmap->Convert(FMT_RGBA8888) : pixmap;
    std::vector<png_bytep> rows(static_cast<size_t>(source->height));
    for (int y = 0; y < source->height; ++y)
        rows[y] = source->PixelPtr(0, y);

    TImageArgs image{rows.data(), transform};
    if (!RunPNGStep(structs.png, structs.info, WriteImageStep, &image)) {
        RaiseCallbackFailure(context);
        return 0;
    }
    return 1;
}

int SaveToStream(const PPixmap &pixmap, const PStream &stream, int level)
{
    TPNGStreamSlot slot(stream);
    if (!EncodePNG(pixmap, level)) {
        lastSaveFailure = encoderOutOfMemory ? kEncoderOutOfMemory : kEncoderRefusal;
        return 0;
    }
    slot.Close();
    return 1;
}

// A plain path: the PNG takes the target's place only once it is complete,
// so a failure never leaves an empty or partial file and never harms the file
// already there (see TReplacementStream for the cases written in place).
int SaveToFile(const PPixmap &pixmap, const TString &target, int level)
{
    TString reason;
    const PReplacementStream file = TReplacementStream::Open(target, &reason);
    if (!file) {
        lastSaveFailure = reason;
        return 0;
    }
    TPNGStreamSlot slot(file);
    if (!EncodePNG(pixmap, level)) {
        lastSaveFailure = encoderOutOfMemory ? kEncoderOutOfMemory : kEncoderRefusal;
        return 0;
    }
    if (!file->Commit(&reason)) {
        lastSaveFailure = reason;
        return 0;
    }
    return 1;
}

} // namespace

TString LastSaveFailure() { return lastSaveFailure; }

void RecordSaveFailure(const TString &reason) { lastSaveFailure = reason; }

int SavePixmapPNG(const PPixmap &pixmap, const TSource &target, int compression)
{
    lastSaveFailure.clear();
    const int level = std::clamp(compression, 0, 9);
    if (target.IsText() && IsPlainPath(target.Text()))
        return SaveToFile(pixmap, target.Text(), level);
    PStream stream = WriteStream(target);
    if (!stream) {
        lastSaveFailure = u"the target cannot be opened for writing";
        return 0;
    }
    return SaveToStream(pixmap, stream, level);
}

} // namespace cubestrip
