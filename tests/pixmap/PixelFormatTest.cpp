// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pixmap/PixelFormat.h"

using namespace cubestrip;

namespace {

using Bytes = std::vector<uint8_t>;

// No expected byte in the conversion table equals this value (165), so a byte that should have
// been written but was left alone also shows up as a mismatch.
constexpr uint8_t SENTINEL = 0xA5;

// Converts into a sentinel-filled buffer with room to spare, so bytes written
// past the expected run show up.
Bytes Convert(const Bytes &src, int srcFormat, int dstFormat, int count, size_t room = 32)
{
    // room must cover every byte the conversion writes, since ConvertPixels gets only a pointer
    // and a pixel count, never the size of the buffer.
    Bytes dst(room, SENTINEL);
    ConvertPixels(src.data(), srcFormat, dst.data(), dstFormat, count);
    return dst;
}

// Builds what Convert should return: the expected bytes, then untouched sentinels. Both calls need
// the same room, or the vectors differ in length. An expected run longer than room would be cut
// short by resize.
Bytes Padded(Bytes expected, size_t room = 32)
{
    expected.resize(room, SENTINEL);
    return expected;
}

TEST(PixelFormatTest, BytesPerPixelByCode)
{
    // Indexed by format code, so the order must follow the FMT_ values. A code added without an
    // entry here is zero-filled and so expected to take 0 bytes.
    const int expected[FMT_COUNT] = {0, 1, 1, 3, 3, 4, 4, 1, 1, 1, 1, 1, 1};
    for (int code = 0; code < FMT_COUNT; ++code)
        EXPECT_EQ(BytesPerPixel(code), expected[code]) << "code " << code;
}

// One row of the table below. src holds whole pixels of srcFormat and expected holds just the
// bytes that should change; the pixel count is derived from src.
struct ConversionCase {
    const char *name;
    int srcFormat;
    Bytes src;
    int dstFormat;
    Bytes expected;
};

class ConversionTest : public testing::TestWithParam<ConversionCase> {};

TEST_P(ConversionTest, WritesExactlyTheConvertedBytes)
{
    const ConversionCase &c = GetParam();
    // Six RGB bytes give 6 / 3 = 2 pixels. A row with FMT_NONE as its source would divide by zero
    // here, so that source has a test of its own.
    const int count = int(c.src.size()) / BytesPerPixel(c.srcFormat);
    EXPECT_EQ(Convert(c.src, c.srcFormat, c.dstFormat, count), Padded(c.expected));
}

// Grey targets take the truncated mean of the colours, (1 + 1 + 2) / 3 = 1, while A8_GREY also
// averages alpha in: (90 + 30 + 60 + 7) / 4 = 46. In a two-step row the intermediate pixel decides
// the result: A8 200 becomes white with alpha 200, and RGB then keeps only the white.
const ConversionCase CONVERSIONS[] = {
    // Neither side is the hub: through a temporary RGBA run.
    {"BgrToRgb", FMT_BGR888, {10, 20, 30}, FMT_RGB888, {30, 20, 10}},
    {"I8ToBgra", FMT_I8, {200}, FMT_BGRA8888, {200, 200, 200, 255}},
    {"A8ToRgbLosesAlpha", FMT_A8, {200}, FMT_RGB888, {255, 255, 255}},
    {"A8BlackToRgb", FMT_A8_BLACK, {200}, FMT_RGB888, {0, 0, 0}},
    {"R8ToBgra", FMT_R8, {77}, FMT_BGRA8888, {0, 0, 77, 255}},
    {"BgraToI8", FMT_BGRA8888, {10, 20, 30, 40}, FMT_I8, {20}},
    {"BgraToA8Grey", FMT_BGRA8888, {10, 20, 30, 40}, FMT_A8_GREY, {25}},
    {"A8GreyToA8", FMT_A8_GREY, {77}, FMT_A8, {77}},
    {"RgbToI8Truncates", FMT_RGB888, {1, 1, 2, 100, 101, 102}, FMT_I8, {1, 101}},
    {"I8RunToRgb", FMT_I8, {0, 128, 255}, FMT_RGB888, {0, 0, 0, 128, 128, 128, 255, 255, 255}},
    // Reduce from the hub.
    {"RgbaToI8", FMT_RGBA8888, {90, 30, 60, 7}, FMT_I8, {60}},
    {"RgbaToL8", FMT_RGBA8888, {90, 30, 60, 7}, FMT_L8, {60}},
    {"RgbaToA8", FMT_RGBA8888, {90, 30, 60, 7}, FMT_A8, {7}},
    {"RgbaToA8Black", FMT_RGBA8888, {90, 30, 60, 7}, FMT_A8_BLACK, {7}},
    {"RgbaToA8Grey", FMT_RGBA8888, {90, 30, 60, 7}, FMT_A8_GREY, {46}},
    {"RgbaToR8", FMT_RGBA8888, {90, 30, 60, 7}, FMT_R8, {90}},
    {"RgbaToG8", FMT_RGBA8888, {90, 30, 60, 7}, FMT_G8, {30}},
    {"RgbaToB8", FMT_RGBA8888, {90, 30, 60, 7}, FMT_B8, {60}},
    {"RgbaToBgr", FMT_RGBA8888, {90, 30, 60, 7}, FMT_BGR888, {60, 30, 90}},
    {"RgbaToRgb", FMT_RGBA8888, {90, 30, 60, 7}, FMT_RGB888, {90, 30, 60}},
    {"RgbaToBgra", FMT_RGBA8888, {1, 2, 3, 4, 5, 6, 7, 8}, FMT_BGRA8888, {3, 2, 1, 4, 7, 6, 5, 8}},
    // Expand to the hub.
    {"I8ToRgba", FMT_I8, {200}, FMT_RGBA8888, {200, 200, 200, 255}},
    {"L8ToRgba", FMT_L8, {77}, FMT_RGBA8888, {77, 77, 77, 255}},
    {"A8ToRgba", FMT_A8, {200}, FMT_RGBA8888, {255, 255, 255, 200}},
    {"A8BlackToRgba", FMT_A8_BLACK, {200}, FMT_RGBA8888, {0, 0, 0, 200}},
    {"A8GreyToRgba", FMT_A8_GREY, {77}, FMT_RGBA8888, {77, 77, 77, 77}},
    {"R8ToRgba", FMT_R8, {77}, FMT_RGBA8888, {77, 0, 0, 255}},
    {"G8ToRgba", FMT_G8, {77}, FMT_RGBA8888, {0, 77, 0, 255}},
    {"B8ToRgba", FMT_B8, {77}, FMT_RGBA8888, {0, 0, 77, 255}},
    {"BgrToRgba", FMT_BGR888, {1, 2, 3, 4, 5, 6}, FMT_RGBA8888, {3, 2, 1, 255, 6, 5, 4, 255}},
    {"RgbToRgba", FMT_RGB888, {1, 2, 3}, FMT_RGBA8888, {1, 2, 3, 255}},
    {"BgraToRgba", FMT_BGRA8888, {1, 2, 3, 4}, FMT_RGBA8888, {3, 2, 1, 4}},
    {"RgbaToNone", FMT_RGBA8888, {1, 2, 3, 4}, FMT_NONE, {}},
};

// The row's name becomes part of the test's name, so googletest needs it to be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, ConversionTest, testing::ValuesIn(CONVERSIONS),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PixelFormatTest, FormatWithoutBytesReducesZeroedTemporary)
{
    // Two pixels of format 0 occupy no source bytes; the target still gets
    // the reduction of the zero-filled RGBA run.
    const Bytes none;
    // Two pixels of three bytes each give six zeros, where untouched output would still hold
    // sentinels.
    EXPECT_EQ(Convert(none, FMT_NONE, FMT_RGB888, 2), Padded({0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Convert(none, FMT_NONE, FMT_A8, 3), Padded({0, 0, 0}));
    // With RGBA itself as the target there is no reduction step, and the buffer is expected to
    // stay as it was.
    EXPECT_EQ(Convert(none, FMT_NONE, FMT_RGBA8888, 3), Padded({}));
}

TEST(PixelFormatTest, L8AndI8ConvertAlike)
{
    Bytes all(256);
    for (int v = 0; v < 256; ++v)
        all[size_t(v)] = uint8_t(v);
    // The room of 1024 is exactly 256 pixels of four bytes, so the RGBA and BGRA targets fill it
    // with no sentinels left over.
    for (int target : {FMT_A8, FMT_BGR888, FMT_RGB888, FMT_BGRA8888, FMT_RGBA8888, FMT_A8_GREY, FMT_B8})
        EXPECT_EQ(Convert(all, FMT_L8, target, 256, 1024), Convert(all, FMT_I8, target, 256, 1024))
            << "to " << target;

    // The means are 180 / 3 = 60, 764 / 3 = 254 and 4 / 3 = 1, all rounded down. The alphas 7, 0
    // and 9 play no part.
    const Bytes rgba = {90, 30, 60, 7, 255, 255, 254, 0, 1, 1, 2, 9};
    EXPECT_EQ(Convert(rgba, FMT_RGBA8888, FMT_L8, 3), Padded({60, 254, 1}));
    EXPECT_EQ(Convert(rgba, FMT_RGBA8888, FMT_I8, 3), Padded({60, 254, 1}));
}

TEST(PixelFormatTest, CountZeroWritesNothing)
{
    // The source is filled with a value other than the sentinel, so even one stray copied byte
    // would be noticed.
    const Bytes src(16, 0x11);
    for (int from = 0; from < FMT_COUNT; ++from)
        for (int to = 0; to < FMT_COUNT; ++to)
            EXPECT_EQ(Convert(src, from, to, 0), Padded({})) << from << " -> " << to;
    Bytes dst(16, SENTINEL);
    CopyPixels(src.data(), dst.data(), FMT_RGBA8888, 0);
    EXPECT_EQ(dst, Bytes(16, SENTINEL));
}

TEST(PixelFormatTest, SameFormatIsAByteCopy)
{
    // Bytes no conversion would keep (alpha 0 in RGB-only formats, grey
    // values that do not survive a round trip as colour).
    const Bytes src = {9, 200, 3, 0, 17, 250, 1, 128, 64, 33, 5, 77, 0, 255, 12, 99, 42, 7, 8, 240};
    // Five pixels times the bytes per pixel of each code. The largest entry, 20, is the whole of
    // src, so a higher pixel count would need a longer source.
    const size_t expectedBytes[FMT_COUNT] = {0, 5, 5, 15, 15, 20, 20, 5, 5, 5, 5, 5, 5};
    for (int code = 0; code < FMT_COUNT; ++code) {
        Bytes expected(src.begin(), src.begin() + ptrdiff_t(expectedBytes[code]));
        EXPECT_EQ(Convert(src, code, code, 5), Padded(expected)) << "code " << code;

        // CopyPixels called directly must agree with ConvertPixels given the same format on both
        // sides.
        Bytes copied(32, SENTINEL);
        CopyPixels(src.data(), copied.data(), code, 5);
        EXPECT_EQ(copied, Padded(expected)) << "code " << code;
    }
}

TEST(PixelFormatTest, LongRunsConvertEveryPixel)
{
    // Longer than any internal slice, and not a multiple of one.
    const int count = 1000;
    Bytes bgr(size_t(count) * 3);
    // Neighbouring bytes differ by 7 modulo 256, so swapped channels or a shift by one pixel
    // cannot go unnoticed. The first pixel is 3, 10, 17 and must come out as 17, 10, 3.
    for (size_t i = 0; i < bgr.size(); ++i)
        bgr[i] = uint8_t(i * 7 + 3);
    const Bytes rgb = Convert(bgr, FMT_BGR888, FMT_RGB888, count, bgr.size() + 8);
    const Bytes rgba = Convert(bgr, FMT_BGR888, FMT_RGBA8888, count, size_t(count) * 4 + 8);
    for (size_t i = 0; i < size_t(count); ++i) {
        // ASSERT stops at the first wrong pixel, which keeps one fault from printing a thousand
        // failures.
        ASSERT_EQ(rgb[3 * i + 0], bgr[3 * i + 2]) << "pixel " << i;
        ASSERT_EQ(rgb[3 * i + 1], bgr[3 * i + 1]) << "pixel " << i;
        ASSERT_EQ(rgb[3 * i + 2], bgr[3 * i + 0]) << "pixel " << i;
        ASSERT_EQ(rgba[4 * i + 0], bgr[3 * i + 2]) << "pixel " << i;
        ASSERT_EQ(rgba[4 * i + 1], bgr[3 * i + 1]) << "pixel " << i;
        ASSERT_EQ(rgba[4 * i + 2], bgr[3 * i + 0]) << "pixel " << i;
        ASSERT_EQ(rgba[4 * i + 3], 255) << "pixel " << i;
    }
    // The eight spare bytes given to each buffer must survive, which shows that the end of a long
    // run does not spill over.
    EXPECT_EQ(Bytes(rgb.end() - 8, rgb.end()), Bytes(8, SENTINEL));
    EXPECT_EQ(Bytes(rgba.end() - 8, rgba.end()), Bytes(8, SENTINEL));
}

} // namespace
