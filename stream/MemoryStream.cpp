// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "stream/MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace cubestrip {

namespace {

// Read and Seek use this and not the virtual Size, so that no subclass can
// lead them outside the block.
int64_t Length(const std::vector<uint8_t> &bytes) { return static_cast<int64_t>(bytes.size()); }

} // namespace

// The parameter is taken by value, so a caller that moves its vector in hands the block over, and
// one that passes a named vector keeps its own copy.
std::shared_ptr<TMemoryStream> TMemoryStream::Create(std::vector<uint8_t> bytes)
{
    auto stream = std::make_shared<TMemoryStream>();
    stream->_bytes = std::move(bytes);
    return stream;
}

std::shared_ptr<TMemoryStream> TMemoryStream::Create(const void *data, size_t size)
{
    auto *bytes = static_cast<const uint8_t *>(data);
    // The caller's bytes are copied, so its memory may go once this returns. With size 0 the
    // pointer is not used and may be null.
    return Create(size ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>());
}

int64_t TMemoryStream::Pos() { return _pos; }

int64_t TMemoryStream::Size() { return Length(_bytes); }

// A position outside 0..size is refused and the old one returned, so callers detect refusal by
// comparing the result. With 10 bytes, Seek(10) is accepted as the end, while Seek(11) moves
// nothing. Read and Write rely on _pos staying in this range.
int64_t TMemoryStream::Seek(int64_t pos)
{
    if (pos >= 0 && pos <= Length(_bytes))
        _pos = pos;
    return _pos;
}

int TMemoryStream::Read(void *buf, int count)
{
    // At position 8 of 10 bytes, a request for 5 gives 2. A negative count, or a position at the
    // end, gives n <= 0 and moves nothing.
    const int64_t n = std::min<int64_t>(count, Length(_bytes) - _pos);
    if (n <= 0)
        return 0;
    std::memcpy(buf, _bytes.data() + _pos, static_cast<size_t>(n));
    _pos += n;
    return static_cast<int>(n);
}

int TMemoryStream::Write(const void *buf, int count)
{
    if (count <= 0)
        return 0;
    // At position 8 of 10 bytes, writing 5 makes end 13 and the block grows, while writing 2 only
    // overwrites. Growth may move the block, so pointers into Bytes() do not outlast a Write.
    const size_t end = static_cast<size_t>(_pos) + static_cast<size_t>(count);
    // Writing past the end grows the block.
    if (end > _bytes.size())
        _bytes.resize(end);
    std::memcpy(_bytes.data() + _pos, buf, static_cast<size_t>(count));
    _pos += count;
    return count;
}

std::shared_ptr<TMemoryView> TMemoryView::Create(const void *data, size_t size)
{
    auto view = std::make_shared<TMemoryView>();
    // No memory, no bytes, whatever size was claimed.
    if (data) {
        view->_data = static_cast<const uint8_t *>(data);
        // A size_t beyond the int64_t range would turn negative in the cast, so it is capped
        // first.
        view->_size = static_cast<int64_t>(std::min<uint64_t>(size, std::numeric_limits<int64_t>::max()));
    }
    return view;
}

int64_t TMemoryView::Pos() { return _pos; }

int64_t TMemoryView::Size() { return _size; }

int64_t TMemoryView::Seek(int64_t pos)
{
    if (pos >= 0 && pos <= _size)
        _pos = pos;
    return _pos;
}

int TMemoryView::Read(void *buf, int count)
{
    // A view made from null has size 0, so n is never positive and the null pointer never reaches
    // memcpy.
    const int64_t n = std::min<int64_t>(count, _size - _pos);
    if (n <= 0)
        return 0;
    std::memcpy(buf, _data + _pos, static_cast<size_t>(n));
    _pos += n;
    return static_cast<int>(n);
}

int TMemoryView::Write(const void *, int) { return 0; }

} // namespace cubestrip
