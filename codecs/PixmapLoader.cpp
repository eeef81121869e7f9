#include "codecs/PixmapLoader.h"

namespace {
PPixmapLoader loaderChainHead;
TString lastRefusal;
} // namespace

TString LastLoadRefusal()
{
    return lastRefusal;
}

void RecordLoadRefusal(const TString &reason)
{
    if (lastRefusal.empty())
        lastRefusal = reason;
}

PPixmap TPixmapLoader::LoadPixmap(const PStream &)
{
    throw TNullMethodException();
}

void RegisterPixmapLoader(const PPixmapLoader &loader)
{
    loader->_succ = loaderChainHead;
    loaderChainHead = loader;
}

PPixmapLoader PixmapLoaderChainHead()
{
    return loaderChainHead;
}

PPixmap LoadPixmap(const TSource &source)
{
    lastRefusal.clear();
    PStream stream = ReadStream(source);
    if (!stream)
        return nullptr;
    // Closes the stream on every way out, an escaping error included.
    struct CloseOnExit {
        PStream &stream;
        ~CloseOnExit() { stream->Close(); }
    } closer{stream};

    const int64_t start = stream->Pos();
    if (start == -1)
        return nullptr;

    for (PPixmapLoader loader = loaderChainHead; loader; loader = loader->_succ) {
        stream->Seek(start);
        try {
            if (PPixmap result = loader->LoadPixmap(stream))
                return result;
        } catch (const TStreamException &) {
            // Ran out of data: a refusal; the next reader starts afresh.
        }
    }
    return nullptr;
}
