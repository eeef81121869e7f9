// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "pixmap/PixmapOps.h"

using namespace cubestrip;

namespace {

using Bytes = std::vector<uint8_t>;

// Pixels as R, G, B, A quadruples, row after row.
PPixmap MakeRgba(int width, int height, const Bytes &rgba)
{
    // Rows are copied one by one through PixelPtr, so the helper does not depend on the pitch
    // Create picks. The vector must hold width x height x 4 bytes; a shorter one would be read
    // past its end.
    const PPixmap p = TPixmap::Create(width, height, FMT_RGBA8888, 4);
    for (int y = 0; y < height; ++y)
        std::memcpy(p->PixelPtr(0, y), rgba.data() + size_t(y) * size_t(width) * 4, size_t(width) * 4);
    return p;
}

// The pixel bytes row after row, without the row padding.
Bytes PixelBytes(const PPixmap &p)
{
    Bytes out;
    // The row length comes from the width and not from the pitch: a 5 pixel RGB888 row gives 15
    // bytes although its pitch is 16. This also lets a window be compared with a pixmap that owns
    // its memory.
    const size_t row = size_t(p->width) * size_t(BytesPerPixel(p->format));
    for (int y = 0; y < p->height; ++y)
        out.insert(out.end(), p->PixelPtr(0, y), p->PixelPtr(0, y) + row);
    return out;
}

// Each 2 x 2 block is summed per channel and divided by 4, dropping the remainder. In the first
// block red is (10 + 11 + 12 + 14) / 4 = 47 / 4 = 11 and alpha is 510 / 4 = 127. Two of its pixels
// have alpha 0 and still count in full, so colour is not weighted by alpha. The third block's red
// sums to 1020, which must not wrap at a byte, and stays 255.
TEST(ResizeTest, HalvingTakesTheFlooredMeanOfEachBlock)
{
    // clang-format off
    const PPixmap src = MakeRgba(4, 4, {
        10, 0, 255, 255,   11, 1, 255, 255,   0, 100, 1, 255,   0, 100, 2, 255,
        12, 0, 255, 0,     14, 0, 254, 0,     0, 100, 3, 255,   3, 100, 4, 255,
        255, 7, 0, 128,    255, 8, 0, 129,    50, 60, 70, 80,   50, 60, 70, 80,
        255, 9, 0, 130,    255, 10, 0, 131,   50, 60, 70, 80,   50, 60, 70, 80,
    });
    // clang-format on
    const PPixmap out = ResizePixmap(src, 2, 2);
    EXPECT_EQ(out->format, FMT_RGBA8888);
    EXPECT_EQ(out->pitch, 8);
    EXPECT_EQ(PixelBytes(out), (Bytes{11, 0, 254, 127, 0, 100, 2, 255, 255, 8, 0, 129, 50, 60, 70, 80}));
}

TEST(ResizeTest, QuarteringReadsOnlyTheMiddleOfEachBlock)
{
    // The outer ring of every 4 x 4 block is white; block k has middle red
    // 4, 8, 12, 16, green 10 k and blue 0, 0, 0, 3.
    Bytes rgba(8 * 8 * 4, 255);
    for (int by = 0; by < 2; ++by)
        for (int bx = 0; bx < 2; ++bx) {
            // Blocks are numbered in the order of the output pixels, so the green values 0, 10,
            // 20, 30 also show that no blocks were swapped.
            const int k = by * 2 + bx;
            const int offsets[4][2] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}};
            for (int i = 0; i < 4; ++i) {
                // The row is by * 4 plus the y offset, in an image 8 pixels wide. For the last
                // block and i = 3 that is row 6, column 6, so byte (6 * 8 + 6) * 4 = 216.
                uint8_t *px = &rgba[size_t(((by * 4 + offsets[i][1]) * 8 + bx * 4 + offsets[i][0]) * 4)];
                px[0] = uint8_t(4 * (i + 1));
                px[1] = uint8_t(10 * k);
                px[2] = i == 3 ? 3 : 0;
            }
        }
    const PPixmap out = ResizePixmap(MakeRgba(8, 8, rgba), 2, 2);
    // Red is (4 + 8 + 12 + 16) / 4 = 10, and blue is 3 / 4, which truncates to 0. One white pixel
    // from the ring among the samples would lift both well above that.
    EXPECT_EQ(PixelBytes(out), (Bytes{10, 0, 0, 255, 10, 10, 0, 255, 10, 20, 0, 255, 10, 30, 0, 255}));
}

TEST(ResizeTest, OddFactorPicksTheCentrePixels)
{
    // Pixel (x, y) is red 20 x + y, green y, blue x, alpha 255 - x - y.
    Bytes rgba;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            rgba.insert(rgba.end(), {uint8_t(20 * x + y), uint8_t(y), uint8_t(x), uint8_t(255 - x - y)});
    // The factor is 5, so the centres lie at 2 and 7 on both axes and no mixing takes place. Pixel
    // (7, 2) gives red 20 * 7 + 2 = 142, green 2, blue 7 and alpha 255 - 9 = 246.
    const PPixmap out = ResizePixmap(MakeRgba(10, 10, rgba), 2, 2);
    EXPECT_EQ(PixelBytes(out), (Bytes{42, 2, 2, 251, 142, 2, 7, 246, 47, 7, 2, 246, 147, 7, 7, 241}));
}

// srcRed holds srcWidth x srcHeight values and red holds width x height, both row after row. The
// name becomes the test's suffix, so it must be unique and alphanumeric.
struct RedCase {
    const char *name;
    int srcWidth, srcHeight;
    Bytes srcRed;
    int width, height;
    Bytes red;
};

// Target pixel i samples the source at (i + 0.5) * scale - 0.5, clamped at the edges, and the
// result is truncated. Shrinking 3 to 2 has scale 1.5 and samples at 0.25 and 1.75, which turns 0,
// 100, 200 into 25 and 175.
class BilinearTest : public testing::TestWithParam<RedCase> {};

// Only red varies; green, blue and alpha are constant and must stay so.
TEST_P(BilinearTest, SamplesAtMappedPixelCentres)
{
    const RedCase &c = GetParam();
    Bytes rgba, expected;
    for (uint8_t r : c.srcRed)
        rgba.insert(rgba.end(), {r, 7, 200, 255});
    for (uint8_t r : c.red)
        expected.insert(expected.end(), {r, 7, 200, 255});
    const PPixmap src = MakeRgba(c.srcWidth, c.srcHeight, rgba);
    EXPECT_EQ(PixelBytes(ResizePixmap(src, c.width, c.height)), expected);
    // The general routine is called directly as well, so both entry points are held to the same
    // table.
    EXPECT_EQ(PixelBytes(ResizePixmapGeneral(src, c.width, c.height)), expected);
}

// clang-format off
const RedCase RED_CASES[] = {
    // Sample points -0.25, 0.25, 0.75, 1.25.
    {"Enlarge2To4", 2, 1, {0, 255}, 4, 1, {0, 63, 191, 255}},
    // The scale 1/3 rounds up in single precision, so the third sample
    // lands just past 1/3 and gives 85, not 84.
    {"Enlarge2To6", 2, 1, {0, 255}, 6, 1, {0, 0, 85, 170, 255, 255}},
    {"Enlarge2To5", 2, 1, {0, 255}, 5, 1, {0, 25, 127, 229, 255}},
    {"Shrink3To2", 3, 1, {0, 100, 200}, 2, 1, {25, 175}},
    {"Shrink5To2", 5, 1, {0, 40, 80, 120, 160}, 2, 1, {30, 130}},
    {"Shrink3To2Vertically", 1, 3, {0, 100, 200}, 1, 2, {25, 175}},
    {"Enlarge1To3", 1, 1, {77}, 3, 3, {77, 77, 77, 77, 77, 77, 77, 77, 77}},
    // Both fractions at once, with clamped edges.
    {"Enlarge2x2To4x4", 2, 2, {0, 100, 200, 40}, 4, 4,
     {0, 25, 75, 100,
      50, 58, 76, 85,
      150, 126, 78, 55,
      200, 160, 80, 40}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, BilinearTest, testing::ValuesIn(RED_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ResizeTest, OtherFormatsAreSampledInRgbaAndKeepTheirFormat)
{
    const PPixmap grey = TPixmap::Create(2, 2, FMT_I8, 4);
    // The pitch is 4 for a row of 2 bytes, so the second row starts at index 4. The mean is (10 +
    // 20 + 30 + 41) / 4 = 101 / 4, truncated to 25.
    grey->pixels[0] = 10, grey->pixels[1] = 20, grey->pixels[4] = 30, grey->pixels[5] = 41;
    const PPixmap small = ResizePixmap(grey, 1, 1);
    EXPECT_EQ(small->format, FMT_I8);
    EXPECT_EQ(small->pitch, 4);
    EXPECT_EQ(small->pixels[0], 25);

    const PPixmap bgr = TPixmap::Create(2, 1, FMT_BGR888, 4);
    // The bytes are in blue, green, red order. Their means 15, 30 and 45 (from 91 / 2) must come
    // back in that order, which fails if the channels are swapped on only one of the two
    // conversions.
    const uint8_t bytes[6] = {10, 20, 30, 20, 40, 61};
    std::memcpy(bgr->pixels, bytes, 6);
    const PPixmap half = ResizePixmap(bgr, 1, 1);
    EXPECT_EQ(half->format, FMT_BGR888);
    EXPECT_EQ(PixelBytes(half), (Bytes{15, 30, 45}));
}

TEST(ResizeTest, SameSizeReproducesTheSource)
{
    const PPixmap parent = TPixmap::Create(7, 5, FMT_BGR888, 4);
    // The fill covers the row padding too. As 37 is odd and the parent has 24 * 5 = 120 bytes, no
    // two bytes are equal, so a read at a wrong offset shows up.
    for (int i = 0; i < parent->capacity; ++i)
        parent->pixels[i] = uint8_t(i * 37 + 11);
    const PPixmap window = parent->Window(1, 1, 5, 3);
    const PPixmap same = ResizePixmap(window, 5, 3);
    EXPECT_EQ(same->format, FMT_BGR888);
    EXPECT_EQ(same->pitch, 16);
    EXPECT_EQ(PixelBytes(same), PixelBytes(window));
    EXPECT_EQ(PixelBytes(ResizePixmapGeneral(window, 5, 3)), PixelBytes(window));
}

TEST(ResizeTest, EmptyTargetSamplesNothing)
{
    const PPixmap src = TPixmap::Create(4, 4, FMT_RGB888, 4);
    // A zero on one side is enough to leave no pixels: a 3 x 0 target still has rows of 9 bytes
    // but a capacity of 0. The requested size and the source's format must survive all the same.
    for (auto [w, h] : {std::pair{0, 3}, std::pair{3, 0}, std::pair{0, 0}}) {
        const PPixmap out = ResizePixmap(src, w, h);
        EXPECT_EQ(out->width, w);
        EXPECT_EQ(out->height, h);
        EXPECT_EQ(out->format, FMT_RGB888);
        EXPECT_EQ(out->capacity, 0);
    }
}

// The source sides are whole multiples of the target sides, and the two axes may have different
// factors, as in 30 x 20 to 10 x 4 with factors 3 and 5.
struct FactorCase {
    int srcWidth, srcHeight, width, height, format;
    bool window; // sample a window whose pitch is wider than its rows
};

class WholeFactorTest : public testing::TestWithParam<FactorCase> {};

// The whole-factor shortcut must give what sampling every pixel gives.
TEST_P(WholeFactorTest, MatchesGeneralSampling)
{
    const FactorCase &c = GetParam();
    // A window sits 3 pixels in from the left, right and top but ends on the parent's last row.
    // Its rows are therefore 6 pixels further apart than they are wide.
    const int margin = c.window ? 3 : 0;
    const PPixmap parent = TPixmap::Create(c.srcWidth + 2 * margin, c.srcHeight + margin, c.format, 4);
    // The seed depends on the case alone, so a failure repeats with the same bytes. The arithmetic
    // is unsigned because it is meant to wrap, and bits 16 to 23 are taken since the low bits of
    // such a generator repeat quickly.
    uint32_t seed = 12345u + uint32_t(c.srcWidth * 31 + c.width);
    for (int i = 0; i < parent->capacity; ++i) {
        seed = seed * 1103515245u + 12345u;
        parent->pixels[i] = uint8_t(seed >> 16);
    }
    const PPixmap src = c.window ? parent->Window(margin, margin, c.srcWidth, c.srcHeight) : parent;

    const PPixmap fast = ResizePixmap(src, c.width, c.height);
    const PPixmap general = ResizePixmapGeneral(src, c.width, c.height);
    EXPECT_EQ(fast->format, c.format);
    // The pitch is compared separately because PixelBytes leaves the padding out.
    EXPECT_EQ(fast->pitch, general->pitch);
    EXPECT_EQ(PixelBytes(fast), PixelBytes(general));
}

// clang-format off
const FactorCase FACTORS[] = {
    {64, 64, 32, 32, FMT_RGBA8888, false}, {64, 64, 16, 16, FMT_RGBA8888, false},
    {64, 64, 8, 8, FMT_RGBA8888, true},    {64, 64, 4, 4, FMT_RGBA8888, false},
    {64, 64, 2, 2, FMT_RGBA8888, false},   {64, 64, 1, 1, FMT_RGBA8888, false},
    {96, 64, 3, 2, FMT_RGBA8888, true},    {30, 20, 10, 4, FMT_RGBA8888, false},
    {30, 20, 6, 10, FMT_RGBA8888, true},   {16, 8, 16, 4, FMT_RGBA8888, false},
    {7, 7, 7, 1, FMT_RGBA8888, false},     {12, 12, 12, 12, FMT_RGBA8888, true},
    {34, 34, 17, 17, FMT_RGBA8888, false}, {64, 64, 32, 32, FMT_I8, true},
    {64, 32, 8, 4, FMT_BGR888, false},     {48, 48, 12, 12, FMT_A8_GREY, false},
    {40, 40, 20, 20, FMT_BGRA8888, true},  {9, 9, 9, 9, FMT_RGB888, true},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, WholeFactorTest, testing::ValuesIn(FACTORS), [](const auto &info) {
    // GoogleTest requires unique names. The format has to be part of them, as 64 x 64 to 32 x 32
    // occurs with two formats.
    const FactorCase &c = info.param;
    return std::to_string(c.srcWidth) + "x" + std::to_string(c.srcHeight) + "To" + std::to_string(c.width) +
           "x" + std::to_string(c.height) + "Format" + std::to_string(c.format) + (c.window ? "Window" : "");
});

// Window of a 5 x 2 parent, so the source pitch (16) is wider than its rows (9).
// A region of a resample, read from the part of the source ResizeSpan
// names, holds the pixels of the whole resample there.
struct RegionCase {
    // x0, y0, w and h are in target pixels and must stay inside the target, so x0 + w and y0 + h
    // are at most the target side.
    int from, to; // a square source and target side
    int x0, y0, w, h;
};

class ResizeRegionTest : public testing::TestWithParam<RegionCase> {};

TEST_P(ResizeRegionTest, MatchesTheWholeResample)
{
    const RegionCase &c = GetParam();
    Bytes noise(size_t(c.from) * c.from * 4);
    uint32_t seed = uint32_t(c.from * 7 + c.to);
    for (uint8_t &b : noise) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 16);
    }
    const PPixmap source = MakeRgba(c.from, c.from, noise);
    const PPixmap whole = ResizePixmap(source, c.to, c.to);

    // Spans are half-open ranges of source columns and rows. They are asserted to be non-empty and
    // inside the source before they are used, because the window below is cut from them.
    int left = 0, right = 0, top = 0, bottom = 0;
    ResizeSpan(c.from, c.to, c.x0, c.x0 + c.w, &left, &right);
    ResizeSpan(c.from, c.to, c.y0, c.y0 + c.h, &top, &bottom);
    ASSERT_TRUE(0 <= left && left < right && right <= c.from) << left << ".." << right;
    ASSERT_TRUE(0 <= top && top < bottom && bottom <= c.from) << top << ".." << bottom;
    // The part holds the span alone, at other addresses than the source.
    const PPixmap part = source->Copy()->Window(left, top, right - left, bottom - top)->Copy();
    const PPixmap region = TPixmap::Create(c.w, c.h, FMT_RGBA8888, 4);
    // The part's first pixel stands for source pixel (left, top), while both sizes passed are
    // those of the whole images. The scale and the sample positions must come from the whole, or a
    // region would be resampled as if it were a small image of its own.
    ResizeRegion(part, left, top, c.from, c.from, c.to, c.to, c.x0, c.y0, region);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
            ASSERT_EQ(region->ReadPixel(x, y), whole->ReadPixel(c.x0 + x, c.y0 + y)) << x << "," << y;
}

const RegionCase REGION_CASES[] = {
    {16, 8, 3, 2, 4, 5},  // halving
    {64, 2, 1, 0, 1, 2},  // factor 32
    {27, 9, 4, 4, 5, 3},  // odd factor 3
    {37, 9, 0, 8, 9, 1},  // general sampling, the last row
    {37, 4, 1, 1, 2, 2},  // general, factor 4 that does not divide
    {99, 3, 2, 0, 1, 3},  // general, the last column
    {12, 12, 5, 6, 3, 2}, // same size: a copy
};

// No name generator is given, so GoogleTest numbers the cases by their position in the table.
INSTANTIATE_TEST_SUITE_P(Table, ResizeRegionTest, testing::ValuesIn(REGION_CASES));

// Box shrinks and shrinks in linear light, on blocks worked out by hand.
struct BoxCase {
    const char *name;
    int width, height;
    Bytes rgba;
    int factor;
    bool linear;
    Bytes expected;
};

class BoxTest : public testing::TestWithParam<BoxCase> {};

TEST_P(BoxTest, TakesTheRoundedMeanOfEachWholeBlock)
{
    const BoxCase &c = GetParam();
    const PPixmap out = ShrinkPixmapBox(MakeRgba(c.width, c.height, c.rgba), c.factor, c.linear);
    EXPECT_EQ(out->width, c.width / c.factor);
    EXPECT_EQ(out->height, c.height / c.factor);
    EXPECT_EQ(PixelBytes(out), c.expected);
}

// clang-format off
const BoxCase BOX_CASES[] = {
    // Red 0, 0, 255, 255: 127.5 rounds up; in linear light the mean 0.5
    // comes back as 188. Green 10, 11, 12, 14: 11.75 gives 12 (the bilinear
    // halving gives 11). Alpha is averaged as it is in both.
    {"HalvesRoundToNearest", 2, 2,
     {0, 10, 40, 0,   0, 11, 40, 0,
      255, 12, 40, 255,   255, 14, 40, 255}, 2, false, {128, 12, 40, 128}},
    {"HalvesInLinearLight", 2, 2,
     {0, 10, 40, 0,   0, 11, 40, 0,
      255, 12, 40, 255,   255, 14, 40, 255}, 2, true, {188, 12, 40, 128}},
    // Factor 4 reads all sixteen: a bright middle 2 x 2 in a black ring is
    // 1020 / 16 = 63.75, so 64; in linear light 4 / 16 = 0.25, so 137.
    {"QuartersReadTheWholeBlock", 4, 4,
     {0, 0, 0, 255,  0, 0, 0, 255,        0, 0, 0, 255,        0, 0, 0, 255,
      0, 0, 0, 255,  255, 255, 255, 255,  255, 255, 255, 255,  0, 0, 0, 255,
      0, 0, 0, 255,  255, 255, 255, 255,  255, 255, 255, 255,  0, 0, 0, 255,
      0, 0, 0, 255,  0, 0, 0, 255,        0, 0, 0, 255,        0, 0, 0, 255}, 4, false, {64, 64, 64, 255}},
    {"QuartersInLinearLight", 4, 4,
     {0, 0, 0, 255,  0, 0, 0, 255,        0, 0, 0, 255,        0, 0, 0, 255,
      0, 0, 0, 255,  255, 255, 255, 255,  255, 255, 255, 255,  0, 0, 0, 255,
      0, 0, 0, 255,  255, 255, 255, 255,  255, 255, 255, 255,  0, 0, 0, 255,
      0, 0, 0, 255,  0, 0, 0, 255,        0, 0, 0, 255,        0, 0, 0, 255}, 4, true, {137, 137, 137, 255}},
    // 5 x 3 by 2: two blocks; the last column and row (all 255) are not read.
    {"LeftoversAreNotRead", 5, 3,
     {0, 1, 2, 3,  4, 5, 6, 7,        8, 9, 10, 11,    12, 13, 14, 15,  255, 255, 255, 255,
      1, 2, 3, 4,  6, 6, 6, 6,        100, 0, 0, 0,    101, 0, 0, 0,    255, 255, 255, 255,
      255, 255, 255, 255,  255, 255, 255, 255,  255, 255, 255, 255,  255, 255, 255, 255,  255, 255, 255, 255},
     2, false, {3, 4, 4, 5, 55, 6, 6, 7}},
    // One pixel a block: a copy, and no round trip error in linear light.
    {"FactorOneInLinearLight", 2, 1, {1, 2, 3, 4, 250, 251, 252, 253}, 1, true, {1, 2, 3, 4, 250, 251, 252, 253}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, BoxTest, testing::ValuesIn(BOX_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(BoxTest, OtherFormatsAreAveragedInRgbaAndKeepTheirFormat)
{
    const PPixmap grey = TPixmap::Create(2, 2, FMT_I8, 4);
    const uint8_t values[4] = {0, 0, 255, 255};
    for (int i = 0; i < 4; ++i)
        *grey->PixelPtr(i % 2, i / 2) = values[i];
    const PPixmap out = ShrinkPixmapBox(grey, 2, true);
    EXPECT_EQ(out->format, FMT_I8);
    EXPECT_EQ(*out->PixelPtr(0, 0), 188);
    EXPECT_EQ(*ShrinkPixmapBox(grey, 2)->PixelPtr(0, 0), 128);
    EXPECT_THROW(ShrinkPixmapBox(nullptr, 2), TRuntimeException);
    EXPECT_THROW(ShrinkPixmapBox(grey, 0), TRuntimeException);
}

// A region of a box shrink, from the part that holds its blocks alone,
// holds the whole shrink's pixels there.
TEST(BoxTest, ARegionHoldsTheWholeShrinksPixels)
{
    Bytes noise(size_t(24) * 24 * 4);
    uint32_t seed = 99;
    for (uint8_t &b : noise) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 16);
    }
    const PPixmap source = MakeRgba(24, 24, noise);
    for (int factor : {2, 4, 8})
        for (bool linear : {false, true}) {
            const PPixmap whole = ShrinkPixmapBox(source, factor, linear);
            // Target pixels (1, 1) to (2, 2), from source pixels factor on.
            const PPixmap part = source->Copy()->Window(factor, factor, 2 * factor, 2 * factor)->Copy();
            const PPixmap region = TPixmap::Create(2, 2, FMT_RGBA8888, 4);
            ShrinkBoxRegion(part, factor, factor, factor, 1, 1, region, linear);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x)
                    EXPECT_EQ(region->ReadPixel(x, y), whole->ReadPixel(1 + x, 1 + y))
                        << "factor " << factor << (linear ? " linear" : "") << " at " << x << "," << y;
        }
}

// Bilinear in linear light: the same taps and weights on linear values;
// alpha gives the bytes it gives today.
TEST(ResizeTest, LinearLightBlendsColourOnlyInLinearLight)
{
    // Halving: red 0, 0, 255, 255 has the linear mean 0.5, so 188; alpha
    // 0, 0, 255, 255 is floored as today, 127.
    const PPixmap block = MakeRgba(2, 2, {0, 9, 0, 0, 0, 9, 0, 0, 255, 9, 0, 255, 255, 9, 0, 255});
    const PPixmap half = TPixmap::Create(1, 1, FMT_RGBA8888, 4);
    ResizeRegion(block, 0, 0, 2, 2, 1, 1, 0, 0, half, true);
    EXPECT_EQ(PixelBytes(half), (Bytes{188, 9, 0, 127}));
    // Enlarging 2 x 1 (red and alpha 0 and 255) to 4 x 1 samples at -0.25,
    // 0.25, 0.75, 1.25: red 0, 0.25, 0.75, 1 in linear light give 0, 137,
    // 225, 255; alpha 0, 63, 191, 255 as today.
    const PPixmap pair = MakeRgba(2, 1, {0, 0, 0, 0, 255, 0, 0, 255});
    const PPixmap wide = TPixmap::Create(4, 1, FMT_RGBA8888, 4);
    ResizeRegion(pair, 0, 0, 2, 1, 4, 1, 0, 0, wide, true);
    EXPECT_EQ(PixelBytes(wide), (Bytes{0, 0, 0, 0, 137, 0, 0, 63, 225, 0, 0, 191, 255, 0, 0, 255}));
}

class FlipTest : public testing::Test {
  protected:
    void SetUp() override
    {
        parent = TPixmap::Create(5, 2, FMT_RGB888, 4);
        // Each byte holds its index plus 1. The window's rows are thus 1 to 9 and 17 to 25; values
        // 10 to 16 belong to the parent's other columns and its padding and must never appear in a
        // flip.
        for (int i = 0; i < parent->capacity; ++i)
            parent->pixels[i] = uint8_t(i + 1);
        src = parent->Window(0, 0, 3, 2);
    }
    PPixmap parent, src;
};

TEST_F(FlipTest, LeftRightMirrorsColumns)
{
    const PPixmap out = FlipPixmapLeftRight(src);
    EXPECT_EQ(out->pitch, 12);
    EXPECT_EQ(out->format, FMT_RGB888);
    // Pixels change places but their three bytes keep their order: 7, 8, 9 comes first, not 9, 8,
    // 7. The second flip starts from a pixmap with pitch 12 instead of 16.
    EXPECT_EQ(PixelBytes(out), (Bytes{7, 8, 9, 4, 5, 6, 1, 2, 3, 23, 24, 25, 20, 21, 22, 17, 18, 19}));
    EXPECT_EQ(PixelBytes(FlipPixmapLeftRight(out)), PixelBytes(src));
}

TEST_F(FlipTest, TopBottomMirrorsRows)
{
    const PPixmap out = FlipPixmapTopBottom(src);
    EXPECT_EQ(out->pitch, 12);
    EXPECT_EQ(PixelBytes(out), (Bytes{17, 18, 19, 20, 21, 22, 23, 24, 25, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(PixelBytes(FlipPixmapTopBottom(out)), PixelBytes(src));
}

TEST(FlipFormatsTest, OneAndFourBytePixelsMoveWhole)
{
    const PPixmap grey = TPixmap::Create(3, 1, FMT_A8_GREY, 4);
    grey->pixels[0] = 1, grey->pixels[1] = 2, grey->pixels[2] = 3;
    EXPECT_EQ(PixelBytes(FlipPixmapLeftRight(grey)), (Bytes{3, 2, 1}));
    EXPECT_EQ(FlipPixmapLeftRight(grey)->format, FMT_A8_GREY);

    const PPixmap rgba = MakeRgba(2, 1, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(PixelBytes(FlipPixmapLeftRight(rgba)), (Bytes{5, 6, 7, 8, 1, 2, 3, 4}));
    // With a single row there is nothing to exchange, so the pixels come back as they were.
    EXPECT_EQ(PixelBytes(FlipPixmapTopBottom(rgba)), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
}

// A lone pixel has no neighbour to take a colour from, so the mean would have a divisor of 0. The
// result must be four zero bytes.
TEST(ColourKeyTest, LoneKeyPixelBecomesTransparentBlack)
{
    const PPixmap out = ColourKeyPixmap(MakeRgba(1, 1, {0, 255, 0, 255}), 0, 255, 0);
    EXPECT_EQ(PixelBytes(out), (Bytes{0, 0, 0, 0}));
}

// A key pixel gets alpha 0 but takes the colour of the non-key pixels beside it. Here each end has
// one such neighbour, the red one in the middle, which itself stays opaque.
TEST(ColourKeyTest, KeyTakesItsNeighboursColour)
{
    const PPixmap src = MakeRgba(3, 1, {0, 255, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255});
    const PPixmap out = ColourKeyPixmap(src, 0, 255, 0);
    EXPECT_EQ(PixelBytes(out), (Bytes{255, 0, 0, 0, 255, 0, 0, 255, 255, 0, 0, 0}));
}

TEST(ColourKeyTest, MeanOfNonKeyNeighboursTruncatesAndAlphaIsDropped)
{
    // Key (1, 2, 3) at the centre and at two corners. The centre's six
    // non-key neighbours average to 211 / 6 = 35 red, 6 / 6 = 1 green,
    // 17 / 6 = 2 blue; the top-left corner has two, giving 20, 1, 8.
    // clang-format off
    const PPixmap src = MakeRgba(3, 3, {
        1, 2, 3, 9,     10, 0, 0, 9,   20, 1, 0, 9,
        30, 2, 17, 9,   1, 2, 3, 9,    40, 0, 0, 9,
        50, 0, 0, 9,    61, 3, 0, 9,   1, 2, 3, 9,
    });
    // Filled pixels must not feed later means. The bottom-right corner averages 40 and 61 to 50;
    // counting the centre's new 35 as well would give 136 / 3 = 45. Non-key pixels get alpha 255
    // in place of their 9.
    const Bytes expected = {
        20, 1, 8, 0,     10, 0, 0, 255,  20, 1, 0, 255,
        30, 2, 17, 255,  35, 1, 2, 0,    40, 0, 0, 255,
        50, 0, 0, 255,   61, 3, 0, 255,  50, 1, 0, 0,
    };
    // clang-format on
    const PPixmap out = ColourKeyPixmap(src, 1, 2, 3);
    EXPECT_EQ(out->format, FMT_RGBA8888);
    EXPECT_EQ(PixelBytes(out), expected);
}

TEST(ColourKeyTest, OtherFormatsAreKeyedAfterExpansion)
{
    const PPixmap bgr = TPixmap::Create(2, 1, FMT_BGR888, 4);
    const uint8_t bytes[6] = {0, 0, 255, 9, 8, 7}; // red, then (7, 8, 9)
    std::memcpy(bgr->pixels, bytes, 6);
    // The key is passed as red, green, blue whatever the source's byte order, so 255, 0, 0 matches
    // the stored bytes 0, 0, 255.
    const PPixmap out = ColourKeyPixmap(bgr, 255, 0, 0);
    EXPECT_EQ(out->format, FMT_RGBA8888);
    EXPECT_EQ(PixelBytes(out), (Bytes{7, 8, 9, 0, 7, 8, 9, 255}));
}

} // namespace
