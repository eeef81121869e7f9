// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "stream/PlatformFile.h"
#include "stream/Stream.h"

namespace cubestrip {

TCStream::~TCStream() { TCStream::Close(); }

std::shared_ptr<TCStream> TCStream::OpenFile(const TString &path, int readable, int writeable)
{
    const char *platformMode = "rb";
    int mode = MODE_READ;
    if (writeable) {
        platformMode = readable ? "r+b" : "wb";
        mode = readable ? MODE_READ | MODE_WRITE : MODE_WRITE;
    }
    FILE *handle = PlatformOpenFile(path, platformMode);
    if (!handle)
        return nullptr;
    return CreateWithCStream(handle, mode);
}

std::shared_ptr<TCStream> TCStream::CreateWithCStream(FILE *cstream, int mode)
{
    if (!cstream)
        return nullptr;
    // The stream owns the handle from here on.
    auto stream = std::make_shared<TCStream>();
    stream->_cstream = cstream;
    stream->_mode = mode;
    stream->_pos = PlatformTellFile(cstream);
    PlatformSeekFileEnd(cstream);
    stream->_size = PlatformTellFile(cstream);
    PlatformSeekFile(cstream, stream->_pos);
    return stream;
}

int64_t TCStream::Pos() { return _pos; }

int64_t TCStream::Size() { return _size; }

int64_t TCStream::Seek(int64_t pos)
{
    if (!_cstream)
        return -1;
    // A refused seek leaves the platform where it was, and ftell says so.
    PlatformSeekFile(_cstream, pos);
    _pos = PlatformTellFile(_cstream);
    _lastTransfer = 0;
    return _pos;
}

int TCStream::Flush()
{
    if (_cstream)
        std::fflush(_cstream);
    return 0;
}

int TCStream::Close()
{
    if (!_cstream)
        return 0;
    Flush();
    std::fclose(_cstream);
    _cstream = nullptr;
    _pos = 0;
    _size = 0;
    return 0;
}

// Read and Write leave the mode alone: the handle decides what it allows, as
// it did for callers that adopted a handle with a narrower mode.
int TCStream::Read(void *buf, int count)
{
    if (!_cstream || count <= 0)
        return 0;
    // The C library wants a seek between a write and a read; glibc forgives
    // its absence, the Windows runtime hands back stale buffer bytes.
    if (_lastTransfer == MODE_WRITE)
        PlatformSeekFile(_cstream, _pos);
    _lastTransfer = MODE_READ;
    int n = static_cast<int>(std::fread(buf, 1, static_cast<size_t>(count), _cstream));
    _pos += n;
    return n;
}

int TCStream::Write(const void *buf, int count)
{
    if (!_cstream || count <= 0)
        return 0;
    if (_lastTransfer == MODE_READ)
        PlatformSeekFile(_cstream, _pos);
    _lastTransfer = MODE_WRITE;
    int n = static_cast<int>(std::fwrite(buf, 1, static_cast<size_t>(count), _cstream));
    _pos += n;
    if (_pos > _size)
        _size = _pos;
    return n;
}

} // namespace cubestrip
