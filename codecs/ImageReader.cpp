// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "codecs/ImageReader.h"

#include <string>

#include "codecs/ReaderLimits.h"
#include "stream/StreamExceptions.h"

namespace cubestrip {

TResult<TImageSize> TImageReader::ProbeHeader(const PStream &stream)
{
    const TResult<TPixmapShape> shape = ReadHeader(stream);
    if (!shape)
        return shape.Failure();
    return TImageSize{shape->width, shape->height};
}

namespace {

// Recognition first; what follows runs on data known to be the reader's, so
// running out of it is a refusal of that format. Exceptions from recognising
// and any other exception leave unchanged.
template <class T, class Steps>
TReadResult<T> OnceRecognised(TImageReader &reader, const PStream &stream, Steps steps)
{
    if (!reader.Recognise(stream))
        return TReadResult<T>::NotMine();
    try {
        return steps();
    } catch (const TStreamReadException &) {
        return TReadResult<T>::EndedEarly(TFailure(std::string(reader.FormatName()) + " data ends early"),
                                          std::current_exception());
    }
}

} // namespace

TReadResult<PPixmap> TImageLoader::Read(const PStream &stream) const
{
    const std::unique_ptr<TImageReader> reader = NewReader();
    return OnceRecognised<PPixmap>(*reader, stream, [&]() -> TReadResult<PPixmap> {
        const TResult<TPixmapShape> shape = reader->ReadHeader(stream);
        if (!shape)
            return shape.Failure();
        // Memory that runs out ends the run (with the bytes named): it is no
        // refusal of the file, and no other reader would do better.
        PPixmap pixmap = TPixmap::Create(shape->width, shape->height, shape->format, PIXMAP_ROW_ALIGN);
        if (const TStatus decoded = reader->ReadPixels(stream, *pixmap); !decoded)
            return decoded.Failure();
        return pixmap;
    });
}

TReadResult<TImageSize> TImageLoader::Probe(const PStream &stream) const
{
    const std::unique_ptr<TImageReader> reader = NewReader();
    return OnceRecognised<TImageSize>(*reader, stream,
                                      [&] { return TReadResult<TImageSize>(reader->ProbeHeader(stream)); });
}

PPixmap TImageLoader::LoadPixmap(const PStream &stream)
{
    const TReadResult<PPixmap> image = Read(stream);
    if (image)
        return *image;
    if (image.IsMine())
        RecordLoadRefusal(image.Reason());
    if (image.Cause())
        std::rethrow_exception(image.Cause());
    return nullptr;
}

int TImageLoader::ProbeSize(const PStream &stream, int *width, int *height)
{
    const TReadResult<TImageSize> size = Probe(stream);
    if (size.Cause())
        std::rethrow_exception(size.Cause());
    if (!size)
        return 0;
    *width = size->width;
    *height = size->height;
    return 1;
}

} // namespace cubestrip
