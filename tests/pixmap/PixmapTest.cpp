// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pixmap/Pixmap.h"
#include "pixmap/PixmapBlockCount.h"
#include "pixmap/PixmapBlocks.h"

using namespace cubestrip;

namespace {

using Bytes = std::vector<uint8_t>;

// Unlike a pixel by pixel read, this includes the row padding. The caller gives the count, because
// a window or static pixmap has capacity -1 and cannot supply one.
Bytes BlockBytes(const PPixmap &p, size_t count) { return Bytes(p->pixels, p->pixels + count); }

// Meant for pixmaps that own their block: with a capacity of -1 the loop does not run and the
// answer is true without a look at the pixels.
bool AllZero(const PPixmap &p)
{
    for (int i = 0; i < p->capacity; ++i)
        if (p->pixels[i] != 0)
            return false;
    return true;
}

// The pitch is the row's bytes rounded up to a multiple of align, and the capacity is pitch times
// height. The alignment need not be a power of two: 3 RGB888 pixels take 9 bytes, which align 5
// rounds to 10, and two rows make 20.
struct GeometryCase {
    int width, height, format, align;
    int pitch, capacity;
};

class CreateGeometryTest : public testing::TestWithParam<GeometryCase> {};

TEST_P(CreateGeometryTest, PitchCapacityAndFreshZeroedAlignedBlock)
{
    const GeometryCase &c = GetParam();
    const PPixmap p = TPixmap::Create(c.width, c.height, c.format, c.align);
    EXPECT_EQ(p->width, c.width);
    EXPECT_EQ(p->height, c.height);
    EXPECT_EQ(p->format, c.format);
    EXPECT_EQ(p->pitch, c.pitch);
    EXPECT_EQ(p->capacity, c.capacity);
    EXPECT_EQ(p->_source, nullptr);
    // This holds for the cases with capacity 0 too: an empty pixmap from Create still has a pixel
    // pointer.
    ASSERT_NE(p->pixels, nullptr);
    // The block starts on a 16 byte boundary whatever row alignment was asked for, even 1 or 5.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p->pixels) % 16, 0u);
    EXPECT_TRUE(AllZero(p));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CreateGeometryTest,
    testing::Values(GeometryCase{5, 2, FMT_RGB888, 4, 16, 32}, GeometryCase{3, 1, FMT_I8, 4, 4, 4},
                    GeometryCase{7, 3, FMT_RGBA8888, 4, 28, 84}, GeometryCase{0, 10, FMT_RGBA8888, 4, 0, 0},
                    GeometryCase{10, 0, FMT_RGBA8888, 4, 40, 0}, GeometryCase{5, 1, FMT_RGB888, 1, 15, 15},
                    GeometryCase{5, 1, FMT_RGB888, 16, 16, 16}, GeometryCase{3, 2, FMT_RGB888, 5, 10, 20},
                    GeometryCase{4, 4, FMT_A8_GREY, 4, 4, 16}));

// The message is compared in full, so the three kinds of refusal (size, row alignment, format) are
// told apart.
struct RefusedCase {
    const char *name;
    int width, height, format, align;
    const char16_t *message;
};

class CreateRefusedTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(CreateRefusedTest, RaisesRuntimeExceptionWithoutAllocating)
{
    const RefusedCase &c = GetParam();
    // This call must come before Create: the first one in the process installs the counting
    // observer, and a block taken earlier would go unseen.
    const long long before = PixmapBlocksAllocated();
    try {
        TPixmap::Create(c.width, c.height, c.format, c.align);
        // FAIL ends the test when nothing was thrown, so an accepted size is reported by the name
        // of its case.
        FAIL() << "Create accepted " << c.name;
    } catch (const TRuntimeException &e) {
        EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_EQ(PixmapBlocksAllocated(), before);
}

// The pitch must fit an int after rounding. A row of INT_MAX bytes is refused with align 4, as it
// rounds up to 2^31, while LARGE below has the same row accepted with align 1. A row of 2^30 RGBA
// pixels needs 2^32 bytes and is refused even with no rows, when the block itself would be empty.
const RefusedCase REFUSED[] = {
    {"NegativeWidth", -1, 4, FMT_RGBA8888, 4, u"Pixmap size out of range"},
    {"NegativeHeight", 4, -1, FMT_RGBA8888, 4, u"Pixmap size out of range"},
    {"MostNegative", INT_MIN, INT_MIN, FMT_I8, 4, u"Pixmap size out of range"},
    {"WidestRowRoundsPastInt", INT_MAX, 1, FMT_I8, 4, u"Pixmap size out of range"},
    {"RowPastIntWithNoRows", 1 << 30, 0, FMT_RGBA8888, 4, u"Pixmap size out of range"},
    {"HugeBothWays", INT_MAX, INT_MAX, FMT_RGBA8888, 4, u"Pixmap size out of range"},
    {"AlignZero", 4, 4, FMT_RGBA8888, 0, u"Pixmap row alignment out of range"},
    {"AlignNegative", 4, 4, FMT_RGBA8888, -4, u"Pixmap row alignment out of range"},
    {"FormatNegative", 4, 4, -1, 4, u"Pixel format out of range"},
    {"FormatPastTable", 4, 4, 13, 4, u"Pixel format out of range"},
};

INSTANTIATE_TEST_SUITE_P(Table, CreateRefusedTest, testing::ValuesIn(REFUSED),
                         [](const auto &info) { return std::string(info.param.name); });

// Blocks on both sides of 2^31 and 2^32 bytes: the count and every offset
// into them are 64-bit, the pitch stays an int. The memory is fresh and only
// the pages of the pixels touched here become real.
struct LargeCase {
    // The capacity is pitch * height and lastPixel is pitch * (height - 1) plus the bytes before
    // the last pixel of its row.
    const char *name;
    int width, height, format, align;
    int pitch;
    int64_t capacity;
    int64_t lastPixel; // byte offset of pixel (width - 1, height - 1)
};

// In PaddedRowsAbove2To31 a row has 21846 * 3 = 65538 bytes, padded to 65540, so 32768 rows take
// 2147614720 bytes. The last pixel starts 5 bytes before the end: its own 3 and 2 of padding. The
// side 46341 is the smallest whose square passes 2^31.
const LargeCase LARGE[] = {
    {"Below2To31", 65536, 32767, FMT_I8, 4, 65536, 2147418112, 2147418111},
    {"At2To31", 65536, 32768, FMT_I8, 4, 65536, 2147483648, 2147483647},
    {"Above2To31", 46341, 46341, FMT_I8, 1, 46341, 2147488281, 2147488280},
    {"PaddedRowsAbove2To31", 21846, 32768, FMT_RGB888, 4, 65540, 2147614720, 2147614715},
    {"Below2To32", 16384, 65535, FMT_RGBA8888, 4, 65536, 4294901760, 4294901756},
    {"At2To32", 16384, 65536, FMT_RGBA8888, 4, 65536, 4294967296, 4294967292},
    {"Above2To32", 65537, 65537, FMT_I8, 1, 65537, 4295098369, 4295098368},
    {"WidestPitch", INT_MAX, 2, FMT_I8, 1, INT_MAX, 4294967294, 4294967293},
};

class CreateLargeTest : public testing::TestWithParam<LargeCase> {};

TEST_P(CreateLargeTest, CountsAndAddressesBeyondThirtyTwoBits)
{
    const LargeCase &c = GetParam();
    const PPixmap p = TPixmap::Create(c.width, c.height, c.format, c.align);
    EXPECT_EQ(p->pitch, c.pitch);
    EXPECT_EQ(p->capacity, c.capacity);
    const int x = c.width - 1, y = c.height - 1;
    // Asserted before any write, since a wrong offset would make the writes below land outside the
    // block.
    ASSERT_EQ(p->PixelPtr(x, y) - p->pixels, c.lastPixel);
    EXPECT_EQ(p->PixelPtr(0, y) - p->pixels, c.capacity - c.pitch);
    const int argb = int(0xFF102030u);
    p->WritePixel(x, y, argb);
    p->WritePixel(0, 0, argb);
    // The two pixels are compared with each other and not with argb, because FMT_I8 keeps only a
    // grey: 0xFF102030 reads back as 0xFF202020. The left neighbour, still zero, shows that the
    // write hit one pixel.
    EXPECT_EQ(p->ReadPixel(x, y), p->ReadPixel(0, 0));
    EXPECT_NE(p->ReadPixel(x, y), p->ReadPixel(x - 1, y));
    // A window at the far corner reaches the same bytes.
    EXPECT_EQ(p->Window(x, y, 1, 1)->ReadPixel(0, 0), p->ReadPixel(x, y));
}

INSTANTIATE_TEST_SUITE_P(Edges, CreateLargeTest, testing::ValuesIn(LARGE),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PixmapTest, MemoryThatCannotBeHadIsNamedWithItsSize)
{
    if (CS_SANITIZED)
        GTEST_SKIP() << "the sanitizers' allocator aborts on a request this large instead of failing it";
    // 2^60 bytes: beyond any address space, so the allocation surely fails.
    try {
        // A row of 2^30 bytes fits an int and 2^60 fits 64 bits, so the size checks let this
        // through and the failure comes from the allocation itself.
        TPixmap::Create(1 << 30, 1 << 30, FMT_I8, 4);
        FAIL() << "Create handed out 2^60 bytes";
    } catch (const TRuntimeException &e) {
        EXPECT_EQ(
            e.Message(),
            u"Out of memory: a pixmap of 1073741824 x 1073741824 pixels needs 1152921504606846976 bytes");
    }
}

// The observer is how tests count allocations: told each block Create takes,
// with its bytes, and nothing for pixmaps over memory they do not own.
TEST(PixmapTest, CreateTellsTheBlockObserverOfEachBlock)
{
    // The observer lambda captures nothing, so the list has to be static for it to be reachable.
    // It is cleared because a static outlives the test when the tests are repeated in one process.
    static std::vector<int64_t> told;
    told.clear();
    // The former observer is kept and put back below. PixmapBlocksAllocated installs its own only
    // once, so losing it here would stop that count for the rest of the process.
    const TPixmapBlockObserver previous =
        SetPixmapBlockObserver([](int64_t bytes) { told.push_back(bytes); });
    const PPixmap p = TPixmap::Create(3, 2, FMT_RGBA8888, 8);
    const PPixmap w = p->Window(0, 0, 1, 1);
    uint8_t memory[16] = {};
    const PPixmap s = TPixmap::CreateStatic(memory, 4, 4, 4, FMT_A8);
    const PPixmap c = w->Copy();
    SetPixmapBlockObserver(previous);
    const PPixmap unseen = TPixmap::Create(1, 1, FMT_A8, 1);
    // The first block is 3 * 4 = 12 bytes a row, rounded up to 16, times 2 rows. The second is the
    // copy of the 1 x 1 window, 4 bytes. The window, the static pixmap and the pixmap made after
    // the observer was put back add nothing.
    EXPECT_EQ(told, (std::vector<int64_t>{2 * 16, 1 * 4}));
}

TEST(PixmapTest, RecycledMemoryComesBackZeroed)
{
    // A block freed full of non-zero bytes is the likeliest one to be handed out next.
    for (int round = 0; round < 3; ++round) {
        PPixmap dirty = TPixmap::Create(64, 64, FMT_RGBA8888, 4);
        // An argument of -1 is 0xFFFFFFFF, which sets all four bytes of a pixel to 0xFF. The check
        // after it makes sure the block really is dirty, or the test would prove nothing.
        dirty->ClearPixels(-1);
        ASSERT_EQ(dirty->pixels[100], 0xFF);
        // The block has to be released before the next Create, or the allocator could not hand the
        // same memory out again.
        dirty.reset();
        const PPixmap fresh = TPixmap::Create(64, 64, FMT_RGBA8888, 4);
        EXPECT_TRUE(AllZero(fresh)) << "round " << round;
    }
}

TEST(PixmapTest, CreateStaticLooksIntoCallerMemory)
{
    alignas(16) uint8_t memory[24] = {};
    const PPixmap p = TPixmap::CreateStatic(memory, 2, 2, 12, FMT_RGB888);
    EXPECT_EQ(p->pixels, memory);
    EXPECT_EQ(p->width, 2);
    EXPECT_EQ(p->height, 2);
    EXPECT_EQ(p->pitch, 12);
    EXPECT_EQ(p->format, FMT_RGB888);
    // A capacity of -1 marks memory the pixmap does not own; windows carry it as well.
    EXPECT_EQ(p->capacity, -1);
    EXPECT_EQ(p->_source, nullptr);
    EXPECT_EQ(p->PixelPtr(1, 1), memory + 12 + 3);
    // Pixel (1, 1) starts at 12 + 3 = 15. RGB888 stores red first and has no room for the alpha of
    // 0xFF.
    p->WritePixel(1, 1, int(0xFF0A0B0C));
    EXPECT_EQ(memory[15], 0x0A);
    EXPECT_EQ(memory[16], 0x0B);
    EXPECT_EQ(memory[17], 0x0C);
}

// A pixmap built directly has no pixel pointer at all, unlike an empty one from Create, whose
// pointer is not null.
TEST(PixmapTest, NewPixmapFromConstructorIsEmpty)
{
    const TPixmap p;
    EXPECT_EQ(p.pixels, nullptr);
    EXPECT_EQ(p.width, 0);
    EXPECT_EQ(p.height, 0);
    EXPECT_EQ(p.pitch, 0);
    EXPECT_EQ(p.format, 0);
    EXPECT_EQ(p.capacity, 0);
    EXPECT_EQ(p._source, nullptr);
}

TEST(PixmapTest, PixelPtrUsesPitchAndBytesPerPixel)
{
    const PPixmap p = TPixmap::Create(5, 3, FMT_RGB888, 4);
    // Five RGB888 pixels take 15 bytes, padded to 16, so row 1 starts at 16 and column 2 lies 6
    // bytes into it.
    EXPECT_EQ(p->PixelPtr(2, 1), p->pixels + 16 + 6);
    EXPECT_EQ(p->PixelPtr(4, 2), p->pixels + 32 + 12);
    // Offsets are computed in 64 bits: the last pixel of a static pixmap
    // lies far past 2^31 bytes (only its address is taken).
    uint8_t base[4] = {};
    // The pitch is 2^22 bytes and there are 2^20 rows, so the last pixel lies at 2^42 - 4. Only 4
    // bytes really stand behind base, so this pixmap must not be read or written.
    const PPixmap wide = TPixmap::CreateStatic(base, 1 << 20, 1 << 20, 1 << 22, FMT_RGBA8888);
    const uintptr_t last = reinterpret_cast<uintptr_t>(wide->PixelPtr((1 << 20) - 1, (1 << 20) - 1));
    EXPECT_EQ(last - reinterpret_cast<uintptr_t>(base),
              uintptr_t((1 << 20) - 1) * (1 << 22) + uintptr_t((1 << 20) - 1) * 4);
}

class WindowTest : public testing::Test {
  protected:
    void SetUp() override
    {
        parent = TPixmap::Create(4, 4, FMT_RGBA8888, 4);
        // Pixels are numbered 1 to 16 in the blue channel, row after row, and are opaque. The 2 x
        // 2 window at (1, 1) therefore holds 6, 7, 10 and 11, which the tests below rely on.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                parent->WritePixel(x, y, int(0xFF000000u + uint32_t(y * 4 + x + 1)));
        window = parent->Window(1, 1, 2, 2);
    }
    PPixmap parent;
    PPixmap window;
};

TEST_F(WindowTest, LooksIntoTheParent)
{
    // One row of 16 bytes plus one pixel of 4. The window keeps the parent's pitch of 16, though
    // its own rows are 8 bytes, because its rows lie that far apart in the shared memory.
    EXPECT_EQ(window->pixels, parent->pixels + 16 + 4);
    EXPECT_EQ(window->width, 2);
    EXPECT_EQ(window->height, 2);
    EXPECT_EQ(window->pitch, 16);
    EXPECT_EQ(window->format, FMT_RGBA8888);
    EXPECT_EQ(window->capacity, -1);
    EXPECT_EQ(window->_source, parent);
    EXPECT_EQ(window->ReadPixel(1, 1), int(0xFF00000B));

    window->WritePixel(0, 0, 0x12345678);
    EXPECT_EQ(parent->ReadPixel(1, 1), 0x12345678);
}

// A clear to zero that ran over whole pitches would also wipe the parent's pixels to the right of
// the window and at the start of the next row.
TEST_F(WindowTest, ClearZeroTouchesOnlyTheWindow)
{
    window->ClearPixels(0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
            const int expected = inside ? 0 : int(0xFF000000u + uint32_t(y * 4 + x + 1));
            EXPECT_EQ(parent->ReadPixel(x, y), expected) << x << "," << y;
        }
}

TEST_F(WindowTest, KeepsTheParentAlive)
{
    // A weak pointer watches without owning. After parent is reset, the window's _source is what
    // keeps the pixels valid, and dropping the window then frees the parent.
    const std::weak_ptr<TPixmap> watch = parent;
    parent.reset();
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(window->ReadPixel(0, 0), int(0xFF000006));
    window.reset();
    EXPECT_TRUE(watch.expired());
}

TEST_F(WindowTest, CopyOwnsMemoryWithItsOwnPitch)
{
    const PPixmap copy = window->Copy();
    EXPECT_EQ(copy->width, 2);
    EXPECT_EQ(copy->height, 2);
    // The copy gets a pitch of its own, 2 * 4 = 8, so its rows lie together in a block of 16
    // bytes. Its _source is null, as it no longer needs the parent.
    EXPECT_EQ(copy->pitch, 8);
    EXPECT_EQ(copy->capacity, 16);
    EXPECT_EQ(copy->format, FMT_RGBA8888);
    EXPECT_EQ(copy->_source, nullptr);
    EXPECT_EQ(BlockBytes(copy, 16), (Bytes{0, 0, 6, 255, 0, 0, 7, 255, 0, 0, 10, 255, 0, 0, 11, 255}));
    copy->WritePixel(0, 0, 0);
    EXPECT_EQ(window->ReadPixel(0, 0), int(0xFF000006));
}

TEST_F(WindowTest, ConvertReadsThroughThePitch)
{
    const PPixmap bgr = window->Convert(FMT_BGR888);
    EXPECT_EQ(bgr->format, FMT_BGR888);
    EXPECT_EQ(bgr->pitch, 8);
    // Two BGR888 pixels take 6 bytes, padded to 8. Blue comes first, so the pixel numbers lead
    // each triple, and the padding stays at the zeros Create left there.
    EXPECT_EQ(BlockBytes(bgr, 16), (Bytes{6, 0, 0, 7, 0, 0, 0, 0, 10, 0, 0, 11, 0, 0, 0, 0}));
}

TEST(PixmapTest, ConvertToTheSameFormatIsAPlainCopy)
{
    const PPixmap p = TPixmap::Create(3, 1, FMT_RGB888, 4);
    const Bytes bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::memcpy(p->pixels, bytes.data(), bytes.size());
    const PPixmap same = p->Convert(FMT_RGB888);
    // Even with nothing to convert, the result must have its own memory, so that writing to it
    // leaves the source alone.
    EXPECT_NE(same->pixels, p->pixels);
    EXPECT_EQ(same->capacity, 12);
    EXPECT_EQ(BlockBytes(same, 9), bytes);
}

TEST(PixmapTest, PasteConvertsIntoTheTargetRectangle)
{
    const PPixmap target = TPixmap::Create(4, 3, FMT_RGBA8888, 4);
    target->ClearPixels(int(0xFF111111));
    const PPixmap source = TPixmap::Create(2, 2, FMT_BGR888, 4);
    const uint8_t rows[2][6] = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
    // A source row has 6 bytes but a pitch of 8, so the rows are filled separately; one copy of 12
    // bytes would put part of the second row into the padding.
    std::memcpy(source->PixelPtr(0, 0), rows[0], 6);
    std::memcpy(source->PixelPtr(0, 1), rows[1], 6);

    EXPECT_EQ(target->Paste(*source, 1, 1), 0);
    // Stands for a pixel the paste must leave alone. The pasted ones turn from blue, green, red
    // bytes 1, 2, 3 into 0xFF030201, with alpha 255 because the source has none.
    const uint32_t o = 0xFF111111;
    const uint32_t expected[3][4] = {
        {o, o, o, o},
        {o, 0xFF030201, 0xFF060504, o},
        {o, 0xFF090807, 0xFF0C0B0A, o},
    };
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(target->ReadPixel(x, y), int(expected[y][x])) << x << "," << y;
}

// FMT_I8 spreads its byte over red, green and blue and is opaque, while FMT_A8 is white with the
// byte as alpha. The other one-byte formats in the table read as 0 whatever they hold.
struct ReadCase {
    int format;
    Bytes bytes;
    uint32_t value;
};

class ReadPixelTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadPixelTest, BuildsTheArgbValue)
{
    const ReadCase &c = GetParam();
    const PPixmap p = TPixmap::Create(2, 2, c.format, 4);
    // Pixel (1, 1) is used so that both the pitch and the pixel size enter the address; at (0, 0)
    // a mistake in either would go unnoticed.
    std::memcpy(p->PixelPtr(1, 1), c.bytes.data(), c.bytes.size());
    EXPECT_EQ(p->ReadPixel(1, 1), int(c.value));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadPixelTest,
    testing::Values(ReadCase{FMT_I8, {128}, 0xFF808080}, ReadCase{FMT_A8, {128}, 0x80FFFFFF},
                    ReadCase{FMT_BGR888, {1, 2, 3}, 0xFF030201}, ReadCase{FMT_RGB888, {1, 2, 3}, 0xFF010203},
                    ReadCase{FMT_BGRA8888, {1, 2, 3, 4}, 0x04030201},
                    ReadCase{FMT_RGBA8888, {1, 2, 3, 4}, 0x04010203},
                    ReadCase{FMT_RGBA8888, {0xFE, 0xDC, 0xBA, 0x98}, 0x98FEDCBA}, ReadCase{FMT_R8, {99}, 0},
                    ReadCase{FMT_G8, {99}, 0}, ReadCase{FMT_B8, {99}, 0}, ReadCase{FMT_A8_BLACK, {99}, 0},
                    ReadCase{FMT_A8_GREY, {99}, 0}, ReadCase{FMT_L8, {99}, 0}));

struct WriteCase {
    int format;
    uint32_t argb;
    Bytes stored;      // empty: the pixel stays as it was
    uint32_t readBack; // what ReadPixel then gives
};

class WritePixelTest : public testing::TestWithParam<WriteCase> {};

TEST_P(WritePixelTest, StoresTheFormatsBytesOnly)
{
    const WriteCase &c = GetParam();
    const PPixmap p = TPixmap::Create(3, 1, c.format, 4);
    // The filler makes stray writes visible. The middle one of three pixels is written, so both
    // neighbours and any padding are checked in the same comparison.
    std::memset(p->pixels, 0xEE, size_t(p->capacity));
    EXPECT_EQ(p->WritePixel(1, 0, int(c.argb)), 0);

    const int bpp = BytesPerPixel(c.format);
    Bytes expected(size_t(p->capacity), 0xEE);
    // With nothing stored, the expected block stays pure filler. WritePixel returns 0 in that case
    // too, so its result does not tell whether the format was written.
    std::copy(c.stored.begin(), c.stored.end(), expected.begin() + bpp);
    EXPECT_EQ(BlockBytes(p, size_t(p->capacity)), expected);
    EXPECT_EQ(p->ReadPixel(1, 0), int(c.readBack));
}

// FMT_I8 stores the plain mean of red, green and blue: opaque blue gives 255 / 3 = 85. Formats
// without alpha drop it on writing and read back as opaque.
INSTANTIATE_TEST_SUITE_P(
    Table, WritePixelTest,
    testing::Values(WriteCase{FMT_I8, 0xFF0000FF, {85}, 0xFF555555},   // opaque blue
                    WriteCase{FMT_I8, 0x00FFFFFF, {255}, 0xFFFFFFFF},  // alpha plays no part
                    WriteCase{FMT_I8, 0xFF010102, {1}, 0xFF010101},    // 4 / 3 truncates
                    WriteCase{FMT_A8, 0x80123456, {0x80}, 0x80FFFFFF}, // colour comes back white
                    WriteCase{FMT_BGR888, 0x80123456, {0x56, 0x34, 0x12}, 0xFF123456},
                    WriteCase{FMT_RGB888, 0x80123456, {0x12, 0x34, 0x56}, 0xFF123456},
                    WriteCase{FMT_BGRA8888, 0x80123456, {0x56, 0x34, 0x12, 0x80}, 0x80123456},
                    WriteCase{FMT_RGBA8888, 0x80123456, {0x12, 0x34, 0x56, 0x80}, 0x80123456},
                    WriteCase{FMT_RGBA8888, 0x00000000, {0, 0, 0, 0}, 0x00000000},
                    WriteCase{FMT_R8, 0xFFFFFFFF, {}, 0}, WriteCase{FMT_G8, 0xFFFFFFFF, {}, 0},
                    WriteCase{FMT_B8, 0xFFFFFFFF, {}, 0}, WriteCase{FMT_A8_BLACK, 0xFFFFFFFF, {}, 0},
                    WriteCase{FMT_A8_GREY, 0xFFFFFFFF, {}, 0}, WriteCase{FMT_L8, 0xFFFFFFFF, {}, 0}));

// The row covers the whole pitch, so its size must equal the pitch that align 4 gives: 5 RGB888
// pixels need 16 entries, the last one being padding.
struct ClearCase {
    const char *name;
    int width, format;
    uint32_t argb;
    Bytes row; // the first row's whole pitch after the clear; the second row matches
};

class ClearPixelsTest : public testing::TestWithParam<ClearCase> {};

TEST_P(ClearPixelsTest, FillsPixelsButNotRowPadding)
{
    const ClearCase &c = GetParam();
    const PPixmap p = TPixmap::Create(c.width, 2, c.format, 4);
    std::memset(p->pixels, 0xEE, size_t(p->capacity));
    EXPECT_EQ(p->ClearPixels(int(c.argb)), 0);
    // Checked first because a row of the wrong length would turn the comparison below into a
    // confusing mismatch of sizes.
    ASSERT_EQ(size_t(p->pitch), c.row.size());
    Bytes expected = c.row;
    expected.insert(expected.end(), c.row.begin(), c.row.end());
    EXPECT_EQ(BlockBytes(p, size_t(p->capacity)), expected);
}

// The same value as the filler above; in the table it marks bytes the clear must leave alone.
const uint8_t E = 0xEE;
// Clearing to 0 works for a format that has no colour rule, as with FMT_A8_GREY, while another
// value leaves FMT_R8 pixels untouched. FMT_I8 gets the mean of 0x10, 0x20 and 0x30, which is
// 0x20, and FMT_A8 takes the alpha 0x7F.
const ClearCase CLEARS[] = {
    {"ZeroUnpadded", 2, FMT_RGBA8888, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
    {"ZeroPadded", 5, FMT_RGB888, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, E}},
    {"ZeroAnyFormat", 3, FMT_A8_GREY, 0, {0, 0, 0, E}},
    {"I8", 3, FMT_I8, 0x7F102030, {0x20, 0x20, 0x20, E}},
    {"A8", 2, FMT_A8, 0x7F102030, {0x7F, 0x7F, E, E}},
    {"Bgr", 2, FMT_BGR888, 0x7F102030, {0x30, 0x20, 0x10, 0x30, 0x20, 0x10, E, E}},
    {"Rgb", 2, FMT_RGB888, 0x7F102030, {0x10, 0x20, 0x30, 0x10, 0x20, 0x30, E, E}},
    {"Bgra", 2, FMT_BGRA8888, 0x7F102030, {0x30, 0x20, 0x10, 0x7F, 0x30, 0x20, 0x10, 0x7F}},
    {"Rgba", 1, FMT_RGBA8888, 0xFF102030, {0x10, 0x20, 0x30, 0xFF}},
    {"OtherFormatsUntouched", 3, FMT_R8, 0x7F102030, {E, E, E, E}},
};

INSTANTIATE_TEST_SUITE_P(Table, ClearPixelsTest, testing::ValuesIn(CLEARS),
                         [](const auto &info) { return std::string(info.param.name); });

// The free functions take the pixmap as first argument and must give what the methods of the same
// name give.
TEST(PixmapTest, PadAndFreeFormsForward)
{
    const PPixmap p = CreatePixmap(3, 2, FMT_RGB888, 4);
    EXPECT_EQ(p->_pad(), 0);
    EXPECT_EQ(PixmapWidth(p), 3);
    EXPECT_EQ(PixmapHeight(p), 2);
    EXPECT_EQ(PixmapPitch(p), 12);
    EXPECT_EQ(PixmapFormat(p), FMT_RGB888);
    EXPECT_EQ(PixelPtr(p, 1, 1), p->pixels + 15);
    EXPECT_EQ(WritePixel(p, 1, 1, int(0xFF010203)), 0);
    EXPECT_EQ(ReadPixel(p, 1, 1), int(0xFF010203));

    // The window's pixel (0, 0) is the parent's (1, 1), written just above. Converted to FMT_I8 it
    // becomes (1 + 2 + 3) / 3 = 2.
    const PPixmap w = Window(p, 1, 1, 2, 1);
    EXPECT_EQ(w->_source, p);
    EXPECT_EQ(ReadPixel(w, 0, 0), int(0xFF010203));
    EXPECT_EQ(ReadPixel(Copy(w), 0, 0), int(0xFF010203));
    EXPECT_EQ(Convert(w, FMT_I8)->pixels[0], 2);
    EXPECT_EQ(ClearPixels(w, 0), 0);
    // The clear went through the window into the parent. RGB888 holds no alpha, so three zero
    // bytes read back as opaque black and not as 0.
    EXPECT_EQ(ReadPixel(p, 1, 1), int(0xFF000000));

    uint8_t memory[4] = {9, 8, 7, 6};
    const PPixmap s = CreateStaticPixmap(memory, 1, 1, 4, FMT_RGBA8888);
    EXPECT_EQ(s->capacity, -1);
    // The bytes are red 9, green 8, blue 7 and alpha 6, and alpha moves to the top of the ARGB
    // value.
    EXPECT_EQ(ReadPixel(s, 0, 0), int(0x06090807));
}

} // namespace
