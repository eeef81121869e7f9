// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

// Byte-building helpers shared by the BMP and TGA reader tests.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "codecs/PixmapLoader.h"
#include "pixmap/Pixmap.h"
#include "pixmap/PixmapBlockCount.h"
#include "stream/MemoryStream.h"
#include "stream/Stream.h"

using namespace cubestrip;

using Bytes = std::vector<uint8_t>;
using Rows = std::vector<Bytes>;

inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes Fill(size_t count, uint8_t value) { return Bytes(count, value); }

// The pixmap's bytes, top row first, without row padding.
inline Rows PixmapRows(const PPixmap &p)
{
    Rows rows;
    const int rowBytes = p->width * BytesPerPixel(p->format);
    for (int y = 0; y < p->height; ++y)
        rows.emplace_back(p->PixelPtr(0, y), p->PixelPtr(0, y) + rowBytes);
    return rows;
}

// A stream that cannot tell its position or size, as a pipe would be.
class TUnsizedStream : public TStream {
  public:
    explicit TUnsizedStream(Bytes bytes) : _bytes(std::move(bytes)) {}
    int Read(void *buf, int count) override
    {
        int n = std::min<int>(count, static_cast<int>(_bytes.size()) - _pos);
        std::copy_n(_bytes.begin() + _pos, n, static_cast<uint8_t *>(buf));
        _pos += n;
        return n;
    }

  private:
    Bytes _bytes;
    int _pos = 0;
};

// A file that decodes, and what it must give.
struct DecodeCase {
    std::string name;
    Bytes file;
    int width;
    int height;
    int format;
    Rows rows; // pixmap bytes, top row first, without row padding
};

// A file that must be refused, and the reason the reader records for it;
// empty when the reader must not take the file for its own.
struct RefuseCase {
    std::string name;
    Bytes file;
    std::string reason;
};

// Names table rows after their case, for INSTANTIATE_TEST_SUITE_P.
struct CaseName {
    template <class Case> std::string operator()(const testing::TestParamInfo<Case> &info) const
    {
        return info.param.name;
    }
};

inline void ExpectDecoded(const PPixmap &p, const DecodeCase &c)
{
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->width, c.width);
    EXPECT_EQ(p->height, c.height);
    EXPECT_EQ(p->format, c.format);
    EXPECT_EQ(PixmapRows(p), c.rows);
}

// A refusal is null, raises nothing, and comes before any pixel block is allocated.
inline void ExpectRefusedBeforeAllocating(const std::function<PPixmap()> &load)
{
    const long long before = PixmapBlocksAllocated();
    PPixmap p;
    EXPECT_NO_THROW(p = load());
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(PixmapBlocksAllocated(), before);
}

// What the reader's probe tells of the file: result 1 with the size, or 0
// with the size left alone; either way without a pixel block.
inline void ExpectProbe(TPixmapLoader &loader, const Bytes &file, int result, int width = -1, int height = -1)
{
    const long long blocks = PixmapBlocksAllocated();
    int w = -1, h = -1;
    EXPECT_EQ(loader.ProbeSize(TMemoryStream::Create(file), &w, &h), result);
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    EXPECT_EQ(PixmapBlocksAllocated(), blocks);
}

// The refusal a load leaves on record, "" for none. A short read counts as a
// refusal, as it does in the loader chain.
inline std::string RefusalReason(const std::function<PPixmap()> &load)
{
    ClearLoadRefusal();
    try {
        EXPECT_EQ(load(), nullptr);
    } catch (const TStreamReadException &) {
    }
    return Utf8FromString(LastLoadRefusal());
}
