#include "stream/MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr int64_t kMaxPos = std::numeric_limits<int>::max();

// Positions are ints: bytes past the int range are out of reach. Read and
// Seek use this and not the virtual Size, so that no subclass can lead them
// outside the block.
int Length(const std::vector<uint8_t> &bytes)
{
    return static_cast<int>(std::min<int64_t>(bytes.size(), kMaxPos));
}

} // namespace

std::shared_ptr<TMemoryStream> TMemoryStream::Create(std::vector<uint8_t> bytes)
{
    auto stream = std::make_shared<TMemoryStream>();
    stream->_bytes = std::move(bytes);
    return stream;
}

std::shared_ptr<TMemoryStream> TMemoryStream::Create(const void *data, size_t size)
{
    auto *bytes = static_cast<const uint8_t *>(data);
    return Create(size ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>());
}

int TMemoryStream::Pos() { return _pos; }

int TMemoryStream::Size() { return Length(_bytes); }

int TMemoryStream::Seek(int pos)
{
    if (pos >= 0 && pos <= Length(_bytes))
        _pos = pos;
    return _pos;
}

int TMemoryStream::Read(void *buf, int count)
{
    int n = std::min(count, Length(_bytes) - _pos);
    if (n <= 0)
        return 0;
    std::memcpy(buf, _bytes.data() + _pos, n);
    _pos += n;
    return n;
}

int TMemoryStream::Write(const void *buf, int count)
{
    int n = static_cast<int>(std::min<int64_t>(count, kMaxPos - _pos));
    if (n <= 0)
        return 0;
    // Writing past the end grows the block.
    if (static_cast<size_t>(_pos) + n > _bytes.size())
        _bytes.resize(static_cast<size_t>(_pos) + n);
    std::memcpy(_bytes.data() + _pos, buf, n);
    _pos += n;
    return n;
}
