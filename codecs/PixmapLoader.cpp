// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "codecs/PixmapLoader.h"
#include "codecs/LastFailures.h"

#include <mutex>

#include "codecs/BmpReader.h"
#include "codecs/JpegReader.h"
#include "codecs/PngReader.h"
#include "codecs/TgaReader.h"
#include "runtime/Path.h"
#include "runtime/Platform.h"
#include "runtime/Progress.h"

namespace cubestrip {

namespace {

// The chain, newest first. A loader's _succ is set before the loader is
// published and never changes after, so a walk needs the lock only to take
// the head.
std::mutex chainLock;
PPixmapLoader loaderChainHead;

// The words the program prints for these, so a caller's message reads alike.
const TString kNotRecognised = u"is not recognised as a BMP, TGA, PNG or JPEG image";

// What the file system says of a name that is no readable file; empty for
// one that is, or for a source that is no plain name.
TString PathReason(const TSource &source)
{
    if (source.Stream())
        return TString();
    if (!source.IsText())
        return source.Object() ? u"the source is neither a name nor a stream" : u"no source was given";
    const TString &name = source.Text();
    if (name.empty())
        return u"the name is empty";
    if (!IsPlainPath(name))
        return TString();
    TString systemReason;
    switch (PathKind(name, &systemReason)) {
    case PATH_MISSING: return u"no such file";
    case PATH_FOLDER: return u"is a folder, not an image file";
    case PATH_UNREADABLE: return u"cannot be read: permission denied";
    case PATH_SOCKET: return u"is a socket, not an image file";
    case PATH_REFUSED: return systemReason;
    default: return TString();
    }
}

TString OrIfEmpty(TString reason, const TString &otherwise) { return reason.empty() ? otherwise : reason; }

void Link(const PPixmapLoader &loader)
{
    std::lock_guard<std::mutex> hold(chainLock);
    loader->_succ = loaderChainHead;
    loaderChainHead = loader;
}

} // namespace

void RegisterStandardLoaders()
{
    // BMP at the bottom, PNG at the head: the order the readers always had,
    // with JPEG offered right after PNG.
    static std::once_flag once;
    std::call_once(once, [] {
        Link(std::make_shared<TPixmapLoaderBMP>());
        Link(std::make_shared<TPixmapLoaderTGA>());
        Link(std::make_shared<TPixmapLoaderJPEG>());
        Link(std::make_shared<TPixmapLoaderPNG>());
    });
}

PPixmap TPixmapLoader::LoadPixmap(const PStream &) { throw TNullMethodException(); }

int TPixmapLoader::ProbeSize(const PStream &, int *, int *) { return 0; }

void RegisterPixmapLoader(const PPixmapLoader &loader)
{
    RegisterStandardLoaders();
    Link(loader);
}

PPixmapLoader PixmapLoaderChainHead()
{
    RegisterStandardLoaders();
    std::lock_guard<std::mutex> hold(chainLock);
    return loaderChainHead;
}

namespace {

// Opens the source and offers it to each loader in turn, every one from the
// same start position, until ask says one took it. A loader that runs out of
// data has refused; the next starts afresh. Closes the stream on every way
// out. False when nothing opened or no loader took it; then, unless a reader
// recorded its own refusal, the source's failure says why.
template <class Ask> bool AskLoaders(const TSource &source, Ask ask)
{
    PStream stream = ReadStream(source);
    if (!stream) {
        RecordSourceFailure(OrIfEmpty(PathReason(source), OrIfEmpty(LastOpenFailure(), u"cannot be opened")));
        return false;
    }
    TStreamCloser closer(stream);

    const int64_t start = stream->Pos();
    if (start == -1) {
        RecordSourceFailure(u"the stream cannot tell its position");
        return false;
    }

    for (PPixmapLoader loader = PixmapLoaderChainHead(); loader; loader = loader->_succ) {
        stream->Seek(start);
        try {
            if (ask(*loader, stream))
                return true;
        } catch (const TStreamException &) {
        }
    }
    RecordSourceFailure(OrIfEmpty(PathReason(source), kNotRecognised));
    return false;
}

} // namespace

PPixmap LoadPixmap(const TSource &source)
{
    ClearLoadRefusal();
    PPixmap result;
    AskLoaders(source, [&](TPixmapLoader &loader, const PStream &stream) {
        result = loader.LoadPixmap(stream);
        return result != nullptr;
    });
    if (result)
        ClearLoadRefusal(); // an earlier reader's doubts no longer matter
    return result;
}

namespace {

// The source as LoadPixmap reads it, each read told as loading progress.
class TCountingStream : public TStreamWrapper {
  public:
    int Read(void *buf, int count) override
    {
        const int n = TStreamWrapper::Read(buf, count);
        if (_stream)
            ReportProgress(PROGRESS_LOADING, _stream->Pos(), _size);
        return n;
    }

    int64_t _size = 0;
};

} // namespace

PPixmap LoadPixmapReportingProgress(const TSource &source)
{
    PStream stream = ReadStream(source);
    if (!stream)
        return LoadPixmap(source); // for its reason
    TStreamCloser closer(stream);
    auto counted = std::make_shared<TCountingStream>();
    counted->SetStream(stream);
    counted->_size = stream->Size();
    return LoadPixmap(TSource(PStream(counted)));
}

int ProbePixmapSize(const TSource &source, int *width, int *height)
{
    // A loader may record refusals as it checks headers: a probe that tells
    // the size, or raises, leaves the record of the last load as it was.
    struct RestoreUnlessRefused {
        TLoadRecord kept = CurrentLoadRecord();
        bool refused = false;
        ~RestoreUnlessRefused()
        {
            if (refused)
                return;
            RestoreLoadRecord(kept);
        }
    } record;
    ClearLoadRefusal();

    const bool told = AskLoaders(source, [&](TPixmapLoader &loader, const PStream &stream) {
        int w = 0, h = 0;
        if (!loader.ProbeSize(stream, &w, &h))
            return false;
        *width = w;
        *height = h;
        return true;
    });
    record.refused = !told;
    return told ? 1 : 0;
}

} // namespace cubestrip
