#include <gtest/gtest.h>

#include <cstdint>

#include "codecs/ReaderLimits.h"
#include "stream/MemoryStream.h"

namespace {

constexpr int64_t kMax = 2147483647; // the largest signed 32-bit value
constexpr int64_t kRefused = -1;

struct CountCase {
    const char *what;
    int64_t a, b, c;
    int64_t expected;
};

TEST(ReaderLimits, MultiplyCountStopsAtTheSignedThirtyTwoBitLimit)
{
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

TEST(ReaderLimits, StreamCanHoldCountsFromTheCurrentPosition)
{
    auto stream = TMemoryStream::Create(std::vector<uint8_t>(10));
    stream->Seek(4);
    EXPECT_TRUE(StreamCanHold(*stream, 6));
    EXPECT_FALSE(StreamCanHold(*stream, 7));
    EXPECT_FALSE(StreamCanHold(*stream, kRefused));
}

} // namespace
