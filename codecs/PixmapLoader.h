// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <memory>
#include <string_view>

#include "../pixmap/Pixmap.h"
#include "../runtime/Api.h"
#include "../stream/OpenStream.h"

namespace cubestrip {

// Base of the image readers. A reader reads one image from the stream's
// current position and returns it, or null when the data is not its format.
// It may let TStreamReadException escape; it never closes or seeks back.
// The BMP, TGA and PNG readers are TImageLoaders (codecs/ImageReader.h).
class CUBESTRIP_API TPixmapLoader : public TObject {
  public:
    virtual PPixmap LoadPixmap(const PStream &stream);
    // The size LoadPixmap would give, from the header alone: 1 with *width
    // and *height set when the data is this reader's format and its header
    // passes the checks made before any pixel is read; 0 otherwise. Reads no
    // pixel data. The base class cannot tell.
    virtual int ProbeSize(const PStream &stream, int *width, int *height);

    std::shared_ptr<TPixmapLoader> _succ;
};

using PPixmapLoader = std::shared_ptr<TPixmapLoader>;

// The process-wide chain. The BMP, TGA and PNG readers are in it from its
// first use, whatever that is; loaders registered later come before them,
// newest first. Registering is safe while other threads load, and a load
// that started before sees the chain as it was.
//
// Links the loader in at the head of the chain.
CUBESTRIP_API void RegisterPixmapLoader(const PPixmapLoader &loader);
CUBESTRIP_API PPixmapLoader PixmapLoaderChainHead();
// Links the BMP, TGA and PNG readers in, the first time only. Every use of
// the chain calls it first; InitBMPCodec and its kin are other names for it.
CUBESTRIP_API void RegisterStandardLoaders();

// Registers one loader of class T, the first time only.
template <class T> void RegisterPixmapLoaderOnce()
{
    static const bool registered = [] {
        RegisterPixmapLoader(std::make_shared<T>());
        return true;
    }();
    (void)registered;
}

// Opens the source, offers it to every loader from the same start position,
// closes it. Null when nothing opened or every loader refused;
// LastLoadRefusal then says why.
CUBESTRIP_API PPixmap LoadPixmap(const TSource &source);
// LoadPixmap, telling this thread's progress hook how far the readers have
// read: PROGRESS_LOADING, bytes read of the source's size.
CUBESTRIP_API PPixmap LoadPixmapReportingProgress(const TSource &source);

// The size of the image in the source, asked of the loaders in the same
// order and from the same start position as LoadPixmap, without decoding
// it: 1 with *width and *height set, leaving LastLoadRefusal as it was; or 0
// when no loader can tell (the load may still succeed or fail), with
// LastLoadRefusal saying why.
CUBESTRIP_API int ProbePixmapSize(const TSource &source, int *width, int *height);

// Why this thread's last LoadPixmap came back null, or its last
// ProbePixmapSize gave 0: the reason of the reader that recognised the data
// as its own and then refused it ("BMP data ends early"); else why the
// source could not be read ("no such file", "is a folder, not an image
// file"); else that no reader recognised the data. Empty after a load that
// succeeded. Cleared at the start of each load. The library never prints
// it; the program may.
CUBESTRIP_API TString LastLoadRefusal();
// Only the reader's part of LastLoadRefusal: empty when the source could not
// be opened or no reader recognised the data.
CUBESTRIP_API TString LastReaderRefusal();
// Empties the record, for callers that hand data to a reader directly.
CUBESTRIP_API void ClearLoadRefusal();
// For readers: records why data in this reader's format is refused. The
// first record of a load stands. A reader records only once it is sure the
// data is its format; a short English sentence without a final full stop.
// TImageLoader records for the readers built on it.
CUBESTRIP_API void RecordLoadRefusal(const TString &reason);
CUBESTRIP_API void RecordLoadRefusal(std::string_view reason);

} // namespace cubestrip
