// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <vector>

#include "../runtime/Api.h"
#include "Stream.h"

namespace cubestrip {

// A readable, writeable, seekable stream over a block of memory. Lets tests
// and fuzz targets feed the codecs without files.
class CUBESTRIP_API TMemoryStream : public TStream {
  public:
    static std::shared_ptr<TMemoryStream> Create(std::vector<uint8_t> bytes = {});
    static std::shared_ptr<TMemoryStream> Create(const void *data, size_t size);

    int64_t Pos() override;
    int64_t Size() override;
    int64_t Seek(int64_t pos) override;
    int Read(void *buf, int count) override;
    int Write(const void *buf, int count) override;

    const std::vector<uint8_t> &Bytes() const { return _bytes; }

  private:
    std::vector<uint8_t> _bytes;
    int64_t _pos = 0;
};

// A read-only, seekable stream over the caller's memory, which is read where
// it lies and never copied: the caller keeps it alive and unchanged as long
// as the stream is used. Writes move nothing, so WriteBytes raises
// TStreamWriteException.
class CUBESTRIP_API TMemoryView : public TStream {
  public:
    static std::shared_ptr<TMemoryView> Create(const void *data, size_t size);

    int64_t Pos() override;
    int64_t Size() override;
    int64_t Seek(int64_t pos) override;
    int Read(void *buf, int count) override;
    int Write(const void *buf, int count) override;

    const uint8_t *Data() const { return _data; }

  private:
    const uint8_t *_data = nullptr;
    int64_t _size = 0;
    int64_t _pos = 0;
};

} // namespace cubestrip
