// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "program/LoadProgress.h"

#include <memory>

#include "codecs/PixmapLoader.h"
#include "runtime/Progress.h"
#include "stream/OpenStream.h"

namespace cubestrip {

namespace {

// The input stream of a load, reporting how far the readers have read.
class TLoadProgressStream : public TStreamWrapper {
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

PPixmap LoadReportingProgress(const TString &input, const std::function<void(int64_t)> &sizeKnown)
{
    PStream file = ReadStream(TSource(input));
    if (!file)
        return LoadPixmap(TSource(input)); // for its reason
    TStreamCloser closer(file);
    auto counted = std::make_shared<TLoadProgressStream>();
    counted->SetStream(file);
    counted->_size = file->Size();
    if (sizeKnown)
        sizeKnown(counted->_size);
    return LoadPixmap(TSource(PStream(counted)));
}

} // namespace cubestrip
