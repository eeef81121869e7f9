// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <cstdint>

#include "codecs/ReaderLimits.h"
#include "stream/MemoryStream.h"

using namespace cubestrip;

namespace {

constexpr int64_t kMax = 2147483647; // the largest signed 32-bit value
// A refused count is negative, and negative input is refused again, so a chain of counts needs
// only one check at its end.
constexpr int64_t kRefused = -1;

// The fields a, b and c are the arguments in call order. Functions that take two arguments leave c
// at 0 and the loop never passes it.
struct CountCase {
    const char *what;
    int64_t a, b, c;
    int64_t expected;
};

TEST(ReaderLimits, MultiplyCountStopsAtTheSignedThirtyTwoBitLimit)
{
    // The edge lies between two neighbouring squares: 46340 squared is 2147395600 and fits, while
    // 46341 squared is 2147488281 and does not. The huge factors would give 2^80, which overflows
    // 64 bits too, so a check made after multiplying could not catch them.
    const CountCase cases[] = {
        {"zero", 0, kMax, 0, 0},
        {"just fits", 46340, 46340, 0, 2147395600},
        {"just over", 46341, 46341, 0, kRefused},
        {"limit times one", kMax, 1, 0, kMax},
        {"limit times two", kMax, 2, 0, kRefused},
        {"factor beyond the limit times zero", kMax + 1, 0, 0, kRefused},
        {"huge factors", int64_t{1} << 40, int64_t{1} << 40, 0, kRefused},
        {"negative", -1, 5, 0, kRefused},
    };
    for (const CountCase &c : cases)
        EXPECT_EQ(MultiplyCount(c.a, c.b), c.expected) << c.what;
}

TEST(ReaderLimits, AddCountStopsAtTheSignedThirtyTwoBitLimit)
{
    // The halves are 1073741823 and 1073741824, which sum exactly to the limit, so the limit
    // itself is still a valid count.
    const CountCase cases[] = {
        {"limit plus zero", kMax, 0, 0, kMax},
        {"limit plus one", kMax, 1, 0, kRefused},
        {"halves", kMax / 2, kMax / 2 + 1, 0, kMax},
        {"refusal carries on", kRefused, 0, 0, kRefused},
        {"negative", 3, -4, 0, kRefused},
    };
    for (const CountCase &c : cases)
        EXPECT_EQ(AddCount(c.a, c.b), c.expected) << c.what;
}

TEST(ReaderLimits, CountRowBytesPadsAndStopsAtTheLimit)
{
    // Here a is the width in pixels, b the bits per pixel and c the row alignment in bytes. Width
    // 33 at 1 bit takes 5 whole bytes and pads to 8. At width 715827882 the 24-bit row is
    // 2147483646 bytes, which fits, but padding lifts it to 2147483648, so the limit has to hold
    // after rounding.
    const CountCase cases[] = {
        {"24 bits, width 1", 1, 24, 4, 4},
        {"24 bits, width 3", 3, 24, 4, 12},
        {"1 bit, width 9", 9, 1, 4, 4},
        {"1 bit, width 33", 33, 1, 4, 8},
        {"4 bits, width 3", 3, 4, 4, 4},
        {"8 bits, width 5", 5, 8, 4, 8},
        {"width 0", 0, 24, 4, 0},
        {"no padding", 3, 24, 1, 9},
        {"32 bits at the limit", 536870911, 32, 4, 2147483644},
        {"padding crosses the limit", 715827882, 24, 4, kRefused},
        {"largest width at 32 bits", kMax, 32, 4, kRefused},
        {"negative width", -1, 24, 4, kRefused},
    };
    for (const CountCase &c : cases)
        EXPECT_EQ(CountRowBytes(c.a, c.b, c.c), c.expected) << c.what;
}

// Whole pixmaps and files are counted against the 64-bit limit: exact on both
// sides of 2^31 and 2^32, refused only where 64 bits would overflow.
TEST(ReaderLimits, BlockCountsAreExactAcrossThirtyTwoBits)
{
    constexpr int64_t k2To31 = int64_t{1} << 31, k2To32 = int64_t{1} << 32;
    constexpr int64_t kMax64 = INT64_MAX;
    // The overflow case multiplies 2^32 by 2^31, giving 2^63, one more than the largest signed
    // 64-bit value.
    const CountCase products[] = {
        {"rows just below 2^31", 65536, 32767, 0, k2To31 - 65536},
        {"rows at 2^31", 65536, 32768, 0, k2To31},
        {"square just above 2^31", 46341, 46341, 0, 2147488281},
        {"8K cross in BGR, just above 2^31", 73728, 32768, 0, 2415919104},
        {"rows just below 2^32", 65536, 65535, 0, k2To32 - 65536},
        {"rows at 2^32", 65536, 65536, 0, k2To32},
        {"widest pitch, tallest image", kMax, kMax, 0, 4611686014132420609},
        {"overflows 64 bits", int64_t{1} << 32, int64_t{1} << 31, 0, kRefused},
        {"refusal carries on", kRefused, 2, 0, kRefused},
    };
    for (const CountCase &c : products)
        EXPECT_EQ(CountBlockBytes(c.a, c.b), c.expected) << c.what;

    const CountCase sums[] = {
        {"across 2^31", k2To31 - 1, 1, 0, k2To31},          {"across 2^32", 54, k2To32 - 54, 0, k2To32},
        {"8K BMP file end", 54, 2415919104, 0, 2415919158}, {"the limit", kMax64 - 1, 1, 0, kMax64},
        {"past the limit", kMax64, 1, 0, kRefused},
    };
    // The explicit third argument raises the limit. Without it AddCount stops at the 32-bit limit,
    // as the earlier sums show.
    for (const CountCase &c : sums)
        EXPECT_EQ(AddCount(c.a, c.b, MAX_BLOCK_BYTES), c.expected) << c.what;
}

// A stream that cannot tell its size cannot vouch for more than a 32-bit count.
TEST(ReaderLimits, PixmapLimitDependsOnWhetherTheStreamKnowsItsSize)
{
    class TUnsized : public TMemoryStream {
      public:
        int64_t Pos() override { return -1; }
    };
    TUnsized unsized;
    EXPECT_EQ(PixmapLimitFor(unsized), kMax);
    EXPECT_EQ(PixmapLimitFor(*TMemoryStream::Create()), MAX_BLOCK_BYTES);
    EXPECT_EQ(MAX_BLOCK_BYTES, INT64_MAX);
}

TEST(ReaderLimits, StreamCanHoldCountsFromTheCurrentPosition)
{
    // Ten bytes with the position at 4 leave 6, so 6 fits and 7 does not. A refused count is never
    // held, so it can be passed in unchecked.
    auto stream = TMemoryStream::Create(std::vector<uint8_t>(10));
    stream->Seek(4);
    EXPECT_TRUE(StreamCanHold(*stream, 6));
    EXPECT_FALSE(StreamCanHold(*stream, 7));
    EXPECT_FALSE(StreamCanHold(*stream, kRefused));
}

} // namespace
