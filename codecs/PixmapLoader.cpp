// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "codecs/PixmapLoader.h"

#include <mutex>

#include "codecs/BmpReader.h"
#include "codecs/PngReader.h"
#include "codecs/TgaReader.h"

namespace cubestrip {

namespace {

// The chain, newest first. A loader's _succ is set before the loader is
// published and never changes after, so a walk needs the lock only to take
// the head.
std::mutex chainLock;
PPixmapLoader loaderChainHead;

void Link(const PPixmapLoader &loader)
{
    std::lock_guard<std::mutex> hold(chainLock);
    loader->_succ = loaderChainHead;
    loaderChainHead = loader;
}

} // namespace

void RegisterStandardLoaders()
{
    // BMP at the bottom, PNG at the head: the order the readers always had.
    static std::once_flag once;
    std::call_once(once, [] {
        Link(std::make_shared<TPixmapLoaderBMP>());
        Link(std::make_shared<TPixmapLoaderTGA>());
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
// out. False when nothing opened or no loader took it.
template <class Ask> bool AskLoaders(const TSource &source, Ask ask)
{
    PStream stream = ReadStream(source);
    if (!stream)
        return false;
    TStreamCloser closer(stream);

    const int64_t start = stream->Pos();
    if (start == -1)
        return false;

    for (PPixmapLoader loader = PixmapLoaderChainHead(); loader; loader = loader->_succ) {
        stream->Seek(start);
        try {
            if (ask(*loader, stream))
                return true;
        } catch (const TStreamException &) {
        }
    }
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

int ProbePixmapSize(const TSource &source, int *width, int *height)
{
    // A loader may record refusals as it checks headers; a probe leaves no trace.
    const TString kept = LastLoadRefusal();
    struct RestoreOnExit {
        const TString &kept;
        ~RestoreOnExit()
        {
            ClearLoadRefusal();
            RecordLoadRefusal(kept);
        }
    } restorer{kept};

    return AskLoaders(source,
                      [&](TPixmapLoader &loader, const PStream &stream) {
                          int w = 0, h = 0;
                          if (!loader.ProbeSize(stream, &w, &h))
                              return false;
                          *width = w;
                          *height = h;
                          return true;
                      })
               ? 1
               : 0;
}

} // namespace cubestrip
