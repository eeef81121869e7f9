#include "codecs/PixmapLoader.h"

namespace {
PPixmapLoader loaderChainHead;
TString lastRefusal;
} // namespace

TString LastLoadRefusal()
{
    return lastRefusal;
}

void ClearLoadRefusal()
{
    lastRefusal.clear();
}

void RecordLoadRefusal(const TString &reason)
{
    if (lastRefusal.empty())
        lastRefusal = reason;
}

void RecordLoadRefusal(std::string_view reason)
{
    RecordLoadRefusal(StringFromBytes(reason));
}

PPixmap TPixmapLoader::LoadPixmap(const PStream &)
{
    throw TNullMethodException();
}

int TPixmapLoader::ProbeSize(const PStream &, int *, int *)
{
    return 0;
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
    ClearLoadRefusal();
    PStream stream = ReadStream(source);
    if (!stream)
        return nullptr;
    TStreamCloser closer(stream);

    const int64_t start = stream->Pos();
    if (start == -1)
        return nullptr;

    for (PPixmapLoader loader = loaderChainHead; loader; loader = loader->_succ) {
        stream->Seek(start);
        try {
            if (PPixmap result = loader->LoadPixmap(stream)) {
                ClearLoadRefusal(); // an earlier reader's doubts no longer matter
                return result;
            }
        } catch (const TStreamException &) {
            // Ran out of data: a refusal; the next reader starts afresh.
        }
    }
    return nullptr;
}

int ProbePixmapSize(const TSource &source, int *width, int *height)
{
    // Readers record refusals as they check headers; a probe leaves no trace.
    const TString kept = lastRefusal;
    struct RestoreOnExit {
        const TString &kept;
        ~RestoreOnExit() { lastRefusal = kept; }
    } restorer{kept};

    PStream stream = ReadStream(source);
    if (!stream)
        return 0;
    TStreamCloser closer(stream);

    const auto start = stream->Pos();
    if (start == -1)
        return 0;

    for (PPixmapLoader loader = loaderChainHead; loader; loader = loader->_succ) {
        stream->Seek(start);
        try {
            int w = 0, h = 0;
            if (loader->ProbeSize(stream, &w, &h)) {
                *width = w;
                *height = h;
                return 1;
            }
        } catch (const TStreamException &) {
            // Too short for this reader's header: ask the next one.
        }
    }
    return 0;
}
