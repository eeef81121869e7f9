// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "stream/ReplacementStream.h"

#include <algorithm>
#include <cstring>

namespace cubestrip {

// The buffer both platforms share; opening, writing out and committing are
// in stream/posix/ and stream/windows/.

namespace {

// Enough that the encoder's pieces reach the system a few at a time.
constexpr size_t kBufferSize = 64 * 1024;

} // namespace

int64_t TReplacementStream::Pos() { return _pos; }

int64_t TReplacementStream::Size() { return _pos; }

int TReplacementStream::Flush()
{
    if (_open)
        _written = PushBuffer();
    return 0;
}

int TReplacementStream::Close()
{
    Discard();
    return 0;
}

int TReplacementStream::Read(void *, int) { return 0; }

int TReplacementStream::Write(const void *buf, int count)
{
    if (!_open || count <= 0)
        return 0;
    _pos += count;
    // After a failed write the rest has nowhere to go; Commit() says why.
    if (!_written)
        return count;
    if (_buffer.empty())
        _buffer.resize(kBufferSize);
    auto *bytes = static_cast<const uint8_t *>(buf);
    size_t left = static_cast<size_t>(count);
    while (left > 0) {
        const size_t n = std::min(left, kBufferSize - _buffered);
        std::memcpy(_buffer.data() + _buffered, bytes, n);
        _buffered += n;
        bytes += n;
        left -= n;
        if (_buffered == kBufferSize) {
            _written = PushBuffer();
            if (!_written)
                break;
        }
    }
    return count;
}

TStatus TReplacementStream::PushBuffer()
{
    if (!_written || _buffered == 0)
        return _written;
    const size_t count = _buffered;
    _buffered = 0;
    return WriteOut(_buffer.data(), count);
}

} // namespace cubestrip
