// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ConverterTestSupport.h"
#include "converter/Convert.h"
#include "converter/Strip.h"
#include "pixmap/PixmapOps.h"

using namespace cubestrip;

namespace {

// The cell (column, row) each face of the strip is cut from, left to right.
const int kFaceCells[6][2] = {{2, 1}, {0, 1}, {1, 3}, {1, 1}, {1, 0}, {1, 2}};

// Alpha sits in the top byte. The value is too large for a positive int, hence the cast from
// unsigned.
constexpr int kOpaque = static_cast<int>(0xFF000000u);

// Shifting is done on unsigned values, so an alpha of 255 does not overflow a signed int.
// Argb(255, 1, 2, 3) gives 0xFF010203. Channels are not masked: one above 255 would spill into its
// neighbour.
int Argb(unsigned a, unsigned r, unsigned g, unsigned b)
{
    return static_cast<int>(a << 24 | r << 16 | g << 8 | b);
}

std::vector<int> Row(const PPixmap &p, int y)
{
    std::vector<int> row;
    for (int x = 0; x < p->width; ++x)
        row.push_back(p->ReadPixel(x, y));
    return row;
}

// Cell (col, row) of a cross with edge 2 holds A B / C D where the four values
// are distinct per cell.
int CellValue(int col, int row, int quadrant) { return kOpaque | (col << 16) | (row << 8) | (quadrant + 1); }

// Twelve cells of 2 x 2 pixels. Pixel (5, 3) lies in cell (2, 1) with quadrant 1 * 2 + 1 = 3, the
// D of that cell, so every pixel's value tells where it came from.
PPixmap Cross2()
{
    PPixmap image = TPixmap::Create(6, 8, FMT_RGBA8888, 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 6; ++x)
            image->WritePixel(x, y, CellValue(x / 2, y / 2, (y % 2) * 2 + x % 2));
    return image;
}

} // namespace

TEST(AssembleStrip, EdgeOneTakesOnePixelPerCellInFaceOrder)
{
    // Red is ten times the column and green ten times the row, so a colour names its cell: face 0,
    // cut from (2, 1), must read 20, 10, 7. The source has no alpha, and the strip must read as
    // opaque.
    PPixmap image = TPixmap::Create(3, 4, FMT_BGR888, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 3; ++x)
            image->WritePixel(x, y, Argb(255, 10 * x, 10 * y, 7));
    PPixmap strip = AssembleStrip(image, 1, 1);
    ASSERT_EQ(strip->width, 6);
    ASSERT_EQ(strip->height, 1);
    EXPECT_EQ(strip->format, FMT_RGBA8888);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(strip->ReadPixel(i, 0), Argb(255, 10 * kFaceCells[i][0], 10 * kFaceCells[i][1], 7))
            << "face " << i;
}

TEST(AssembleStrip, TurnsEachFaceAsItsTableSays)
{
    PPixmap strip = AssembleStrip(Cross2(), 2, 1);
    ASSERT_EQ(strip->width, 12);
    ASSERT_EQ(strip->height, 2);
    enum { A = 0, B = 1, C = 2, D = 3 };
    struct Expect {
        int top[2], bottom[2];
    } faces[6] = {
        {{B, D}, {A, C}}, // quarter turn counter-clockwise
        {{C, A}, {D, B}}, // quarter turn clockwise
        {{A, B}, {C, D}}, {{A, B}, {C, D}}, {{A, B}, {C, D}}, {{D, C}, {B, A}}, // half turn
    };
    // Face i fills columns 2i and 2i + 1. For face 0 the top row is B, D of cell (2, 1), which are
    // cross pixels (5, 2) and (5, 3): the right column read downwards becomes the top row.
    for (int i = 0; i < 6; ++i) {
        const Expect &f = faces[i];
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(strip->ReadPixel(2 * i + k, 0), CellValue(kFaceCells[i][0], kFaceCells[i][1], f.top[k]))
                << "face " << i;
            EXPECT_EQ(strip->ReadPixel(2 * i + k, 1),
                      CellValue(kFaceCells[i][0], kFaceCells[i][1], f.bottom[k]))
                << "face " << i;
        }
    }
}

TEST(AssembleStrip, PlacesShrunkFacesAtTheProductDividedByTheFactor)
{
    // Edge 10, factor 4: faces 2 wide at x = 0, 2, 5, 7, 10, 12; columns 4, 9
    // and 14 belong to no face and stay transparent black (fresh memory is zeroed).
    PPixmap image = TPixmap::Create(30, 40, FMT_RGB888, 4);
    // Each face has one flat colour, so shrinking cannot change it and only the placement is
    // tested. Face 0 is opaque black, which its alpha tells apart from the 0 of the gaps.
    for (int i = 0; i < 6; ++i)
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                image->WritePixel(kFaceCells[i][0] * 10 + x, kFaceCells[i][1] * 10 + y,
                                  Argb(255, 40 * i, 0, 0));
    PPixmap strip = AssembleStrip(image, 10, 4);
    ASSERT_EQ(strip->width, 15);
    ASSERT_EQ(strip->height, 2);
    // The face that owns each column, -1 for a gap. Face 2 starts at 10 * 2 / 4 = 5 while face 1
    // ends at column 3, which leaves column 4 to none.
    const int owner[15] = {0, 0, 1, 1, -1, 2, 2, 3, 3, -1, 4, 4, 5, 5, -1};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 15; ++x)
            EXPECT_EQ(strip->ReadPixel(x, y), owner[x] < 0 ? 0 : Argb(255, 40 * owner[x], 0, 0))
                << x << "," << y;
}

namespace {

// The strip from single pixels: each face cut and turned by the face table,
// then shrunk whole by shrink, placed at edge * i / factor; the rest is 0.
PPixmap ReferenceStripOf(const PPixmap &image, int edge, int factor,
                         const std::function<PPixmap(const PPixmap &face, int size)> &shrink)
{
    const int size = edge / factor;
    PPixmap strip = TPixmap::Create(edge * 6 / factor, size, FMT_RGBA8888, 4);
    for (int i = 0; i < 6; ++i) {
        PPixmap face = TPixmap::Create(edge, edge, FMT_RGBA8888, 4);
        for (int y = 0; y < edge; ++y)
            for (int x = 0; x < edge; ++x) {
                int sx, sy;
                FaceSource(i, edge, x, y, sx, sy);
                face->WritePixel(x, y, image->ReadPixel(sx, sy));
            }
        PPixmap small = shrink(face, size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                strip->WritePixel(edge * i / factor + x, y, small->ReadPixel(x, y));
    }
    return strip;
}

// Each face resampled whole, as the program's bilinear shrink does.
PPixmap ReferenceStrip(const PPixmap &image, int edge, int factor)
{
    return ReferenceStripOf(image, edge, factor,
                            [](const PPixmap &face, int size) { return ResizePixmap(face, size, size); });
}

} // namespace

TEST(AssembleStrip, ShrinkMatchesTurnedFacesResampled)
{
    const int edge = 12;
    PPixmap image = TPixmap::Create(3 * edge, 4 * edge, FMT_BGRA8888, 4);
    // A fixed seed and unsigned arithmetic that wraps give the same noise on every run. The alpha
    // byte varies too, so blending of partly transparent pixels is compared as well.
    uint32_t seed = 12345;
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            seed = seed * 1103515245u + 12345u;
            image->WritePixel(x, y, static_cast<int>(seed));
        }
    // 2 and 4 divide the edge of 12 but 8 does not: its faces are 1 pixel wide at 0, 1, 3, 4, 6
    // and 7 in a strip of 72 / 8 = 9 columns.
    for (int factor : {2, 4, 8}) {
        PPixmap strip = AssembleStrip(image, edge, factor);
        PPixmap expected = ReferenceStrip(image, edge, factor);
        for (int y = 0; y < expected->height; ++y)
            for (int x = 0; x < expected->width; ++x)
                ASSERT_EQ(strip->ReadPixel(x, y), expected->ReadPixel(x, y))
                    << "factor " << factor << " at " << x << "," << y;
    }
}

TEST(AssembleStrip, EmptyStripsWhenTheFactorExceedsTheEdge)
{
    // The height is 5 / 8 = 0, but the width is 30 / 8 = 3, because the six edges are multiplied
    // out before the division. An empty strip is a valid result here, not an error.
    PPixmap small = AssembleStrip(TPixmap::Create(15, 20, FMT_BGR888, 4), 5, 8);
    EXPECT_EQ(small->width, 3);
    EXPECT_EQ(small->height, 0);
    PPixmap none = AssembleStrip(TPixmap::Create(2, 3, FMT_BGR888, 4), 0, 1);
    EXPECT_EQ(none->width, 0);
    EXPECT_EQ(none->height, 0);
}

TEST(AssembleStrip, EveryReaderFormatBecomesArgbFaces)
{
    struct Case {
        int format;
        int written;
        int expected;
    } cases[] = {
        {FMT_I8, Argb(255, 90, 90, 90), Argb(255, 90, 90, 90)},
        {FMT_A8, Argb(77, 0, 0, 0), Argb(77, 255, 255, 255)},
        {FMT_BGR888, Argb(255, 1, 2, 3), Argb(255, 1, 2, 3)},
        {FMT_RGB888, Argb(255, 1, 2, 3), Argb(255, 1, 2, 3)},
        {FMT_BGRA8888, Argb(100, 1, 2, 3), Argb(100, 1, 2, 3)},
        {FMT_RGBA8888, Argb(100, 1, 2, 3), Argb(100, 1, 2, 3)},
    };
    // Filling the whole cross with one value makes the turns irrelevant, so only the conversion of
    // the format shows. FMT_A8 keeps alpha alone and its colour comes back white; formats without
    // alpha come back opaque.
    for (const Case &c : cases) {
        PPixmap image = TPixmap::Create(6, 8, c.format, 4);
        image->ClearPixels(c.written);
        PPixmap strip = AssembleStrip(image, 2, 1);
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(strip->ReadPixel(x, 1), c.expected) << "format " << c.format << " x " << x;
    }
}

TEST(RotateQuarter, TurnsNonSquarePixmapsOfEveryWidth)
{
    // Source 3 x 2:  1 2 3
    //                4 5 6
    for (int format : {FMT_I8, FMT_RGB888, FMT_RGBA8888}) {
        // Width and height differ, so a turn that failed to swap them would be noticed. The three
        // channels are equal because FMT_I8 can hold only a grey.
        PPixmap src = TPixmap::Create(3, 2, format, 4);
        for (int i = 0; i < 6; ++i)
            src->WritePixel(i % 3, i / 3, Argb(255, 10 * (i + 1), 10 * (i + 1), 10 * (i + 1)));
        auto grey = [](int v) { return Argb(255, 10 * v, 10 * v, 10 * v); };

        // Counter-clockwise, the last column read downwards (3, 6) becomes the first row.
        PPixmap ccw = RotateQuarter(src, false);
        ASSERT_EQ(ccw->width, 2);
        ASSERT_EQ(ccw->height, 3);
        EXPECT_EQ(ccw->format, format);
        EXPECT_EQ(Row(ccw, 0), (std::vector<int>{grey(3), grey(6)}));
        EXPECT_EQ(Row(ccw, 1), (std::vector<int>{grey(2), grey(5)}));
        EXPECT_EQ(Row(ccw, 2), (std::vector<int>{grey(1), grey(4)}));

        // Clockwise, the first column read upwards (4, 1) becomes the first row.
        PPixmap cw = RotateQuarter(src, true);
        EXPECT_EQ(Row(cw, 0), (std::vector<int>{grey(4), grey(1)}));
        EXPECT_EQ(Row(cw, 1), (std::vector<int>{grey(5), grey(2)}));
        EXPECT_EQ(Row(cw, 2), (std::vector<int>{grey(6), grey(3)}));
        EXPECT_EQ(src->ReadPixel(0, 0), grey(1)) << "the source is not changed";
    }
}

TEST(CopyPixelRect, ClipsReadsToZeroAndDropsOutsideWrites)
{
    PPixmap src = TPixmap::Create(2, 2, FMT_RGBA8888, 4);
    src->ClearPixels(Argb(255, 9, 9, 9));
    PPixmap dst = TPixmap::Create(3, 3, FMT_RGBA8888, 4);
    dst->ClearPixels(Argb(255, 1, 1, 1));

    // Source rectangle (1,1)-(2,2): only (1,1) exists; target from (1,1)
    // reaches past the right and bottom edges.
    CopyPixelRect(1, 1, 3, 3, 1, 1, src, dst);
    const int o = Argb(255, 1, 1, 1), s = Argb(255, 9, 9, 9);
    EXPECT_EQ(Row(dst, 0), (std::vector<int>{o, o, o}));
    // Only (1, 1) has a source pixel behind it. Its right neighbour lies in the target but reads
    // outside the source, so it is overwritten with 0 rather than left alone.
    EXPECT_EQ(Row(dst, 1), (std::vector<int>{o, s, 0}));
    EXPECT_EQ(Row(dst, 2), (std::vector<int>{o, 0, 0}));

    // A null source counts as 0 everywhere: the first pixel of row 2, untouched until now, is
    // cleared.
    CopyPixelRect(0, 0, 1, 3, 0, 0, nullptr, dst);
    EXPECT_EQ(Row(dst, 2), (std::vector<int>{0, 0, 0}));

    // Bounds are half open: in a 3 x 3 pixmap 2 is the last valid index and 3 the first outside. A
    // clipped read outside gives 0.
    EXPECT_FALSE(PixelInBounds(dst, -1, 0));
    EXPECT_FALSE(PixelInBounds(dst, 0, 3));
    EXPECT_TRUE(PixelInBounds(dst, 2, 2));
    EXPECT_EQ(ReadPixelClipped(dst, 5, 5), 0);
}

namespace {

// An image of random pixels.
PPixmap NoiseImage(int width, int height, int format, uint32_t seed)
{
    PPixmap image = TPixmap::Create(width, height, format, 4);
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            seed = seed * 1103515245u + 12345u;
            image->WritePixel(x, y, static_cast<int>(seed ^ (seed >> 13)));
        }
    return image;
}

// A cross of random pixels, with a column and a row beyond its cells.
PPixmap NoiseCross(int edge, int format, uint32_t seed)
{
    return NoiseImage(3 * edge + 1, 4 * edge + 1, format, seed);
}

struct BandCase {
    int factor;
    int edge;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter of a
// failing case readably.
void PrintTo(const BandCase &c, std::ostream *os) { *os << "factor " << c.factor << " edge " << c.edge; }

class StripBands : public testing::TestWithParam<BandCase> {};

// Every band height gives AssembleStrip's rows, and both give the strip made
// pixel by pixel; where the factor does not divide the edge, faces are
// turned before they are shrunk and the columns between them are 0.
TEST_P(StripBands, GiveTheStripMadePixelByPixel)
{
    const BandCase &c = GetParam();
    // The seed is made from both parameters, so the cases get different noise that is the same on
    // every run.
    const PPixmap image = NoiseCross(c.edge, FMT_BGR888, uint32_t(c.edge * 131 + c.factor));
    const PPixmap expected = ReferenceStrip(image, c.edge, c.factor);
    const PPixmap whole = AssembleStrip(image, c.edge, c.factor);
    ASSERT_EQ(whole->width, expected->width);
    ASSERT_EQ(whole->height, expected->height);
    for (int y = 0; y < expected->height; ++y)
        ASSERT_EQ(Row(whole, y), Row(expected, y)) << "AssembleStrip, row " << y;

    // One builder serves all the band heights in turn, so rows asked for again from the top must
    // come out the same.
    TStripBuilder builder(image, c.edge, c.factor);
    ASSERT_EQ(builder.Width(), expected->width);
    ASSERT_EQ(builder.Height(), expected->height);
    // Single rows, bands that may end in a shorter one, and a band taller than the strip. For edge
    // 37 and factor 2 the strip has 18 rows, so a height of 7 gives rows 0-7, 7-14 and 14-18, each
    // end excluded.
    for (int bandRows : {1, 7, expected->height + 5}) {
        // A band wider than the strip, full of litter the builder must
        // overwrite; the column past the strip stays as it was.
        PPixmap band = TPixmap::Create(builder.Width() + 1, bandRows, FMT_RGBA8888, 4);
        for (int y0 = 0; y0 < builder.Height(); y0 += bandRows) {
            const int y1 = std::min(y0 + bandRows, builder.Height());
            // Refilled before every band: the litter is not 0, so a gap column the builder failed
            // to clear would show up, and so would rows kept from the band before.
            band->ClearPixels(Argb(1, 2, 3, 4));
            builder.BuildRows(y0, y1, band);
            for (int y = y0; y < y1; ++y) {
                // Row 0 of the band is row y0 of the strip.
                std::vector<int> row = Row(band, y - y0);
                ASSERT_EQ(row.back(), Argb(1, 2, 3, 4));
                // The spare column has been checked and must go, as the expected row is one pixel
                // shorter.
                row.pop_back();
                ASSERT_EQ(row, Row(expected, y)) << "bands of " << bandRows << ", row " << y;
            }
        }
    }
}

// The factors from 2 up each come with an edge they divide and one they do not, such as 42 / 4,
// which gives faces of 10 in a strip of 252 / 4 = 63 columns. Edge 1 is the smallest strip, 6 x 1.
INSTANTIATE_TEST_SUITE_P(Factors, StripBands,
                         testing::Values(BandCase{1, 1}, BandCase{1, 37}, BandCase{2, 32}, BandCase{2, 37},
                                         BandCase{4, 40}, BandCase{4, 42}, BandCase{8, 48}, BandCase{8, 61},
                                         BandCase{16, 64}, BandCase{16, 70}, BandCase{32, 64},
                                         BandCase{32, 99}));

// A lying cross (4 x 3 cells) of noise with a column and a row beyond its
// cells, and the upright cross it folds into, put together here cell by
// cell: the cells keep their places, but the right end of the middle row
// goes, turned by a half turn, to the bottom.
PPixmap LyingNoiseCross(int edge, uint32_t seed)
{
    return NoiseImage(4 * edge + 1, 3 * edge + 1, FMT_BGRA8888, seed);
}

PPixmap FoldUpright(const PPixmap &lying, int edge)
{
    PPixmap upright = TPixmap::Create(3 * edge, 4 * edge, FMT_BGRA8888, 4);
    for (int y = 0; y < 3 * edge; ++y)
        for (int x = 0; x < 3 * edge; ++x)
            upright->WritePixel(x, y, lying->ReadPixel(x, y));
    for (int y = 0; y < edge; ++y)
        for (int x = 0; x < edge; ++x)
            upright->WritePixel(edge + x, 3 * edge + y, lying->ReadPixel(4 * edge - 1 - x, 2 * edge - 1 - y));
    return upright;
}

// The strip of the faces cut and turned pixel by pixel, each shrunk whole.
PPixmap StyledReferenceStrip(const PPixmap &image, int edge, int factor, TShrinkFilter filter, bool linear)
{
    return ReferenceStripOf(image, edge, factor, [&](const PPixmap &face, int size) {
        if (filter == TShrinkFilter::Box)
            return ShrinkPixmapBox(face, factor, linear);
        PPixmap small = TPixmap::Create(size, size, FMT_RGBA8888, 4);
        ResizeRegion(face, 0, 0, face->width, face->height, size, size, 0, 0, small, linear);
        return small;
    });
}

class StyledStrips : public testing::TestWithParam<BandCase> {};

// For each filter, in linear light or not: the upright strip is its faces
// turned and shrunk, in any bands; the lying cross gives the strip of the
// upright cross it folds into, byte for byte; factor 1 is the plain strip.
TEST_P(StyledStrips, AreTheTurnedFacesShrunkAndLyingCrossesFold)
{
    const BandCase &c = GetParam();
    const PPixmap lying = LyingNoiseCross(c.edge, uint32_t(c.edge * 17 + c.factor));
    const PPixmap upright = FoldUpright(lying, c.edge);
    const PPixmap plain = AssembleStrip(upright, c.edge, c.factor);
    for (TShrinkFilter filter : {TShrinkFilter::Bilinear, TShrinkFilter::Box})
        for (bool linear : {false, true}) {
            SCOPED_TRACE(std::string(filter == TShrinkFilter::Box ? "box" : "bilinear") +
                         (linear ? ", linear" : ""));
            const TStripStyle style{TCrossLayout::Vertical, filter, linear};
            const PPixmap strip = AssembleStrip(upright, c.edge, c.factor, style);
            const PPixmap expected = StyledReferenceStrip(upright, c.edge, c.factor, filter, linear);
            ASSERT_EQ(strip->width, expected->width);
            ASSERT_EQ(strip->height, expected->height);
            for (int y = 0; y < expected->height; ++y)
                ASSERT_EQ(Row(strip, y), Row(expected, y)) << "row " << y;
            if (c.factor == 1) {
                for (int y = 0; y < plain->height; ++y)
                    ASSERT_EQ(Row(strip, y), Row(plain, y)) << "factor 1, row " << y;
            }

            const TStripStyle lyingStyle{TCrossLayout::Horizontal, filter, linear};
            const PPixmap folded = AssembleStrip(lying, c.edge, c.factor, lyingStyle);
            ASSERT_EQ(folded->width, strip->width);
            ASSERT_EQ(folded->height, strip->height);
            for (int y = 0; y < strip->height; ++y)
                ASSERT_EQ(Row(folded, y), Row(strip, y)) << "lying cross, row " << y;

            TStripBuilder builder(lying, c.edge, c.factor, lyingStyle);
            PPixmap band = TPixmap::Create(builder.Width(), 3, FMT_RGBA8888, 4);
            for (int y0 = 0; y0 < builder.Height(); y0 += 3) {
                const int y1 = std::min(y0 + 3, builder.Height());
                builder.BuildRows(y0, y1, band);
                for (int y = y0; y < y1; ++y)
                    ASSERT_EQ(Row(band, y - y0), Row(strip, y)) << "bands of 3, row " << y;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Factors, StyledStrips,
                         testing::Values(BandCase{1, 5}, BandCase{2, 8}, BandCase{2, 9}, BandCase{4, 8},
                                         BandCase{4, 10}, BandCase{4, 6}, BandCase{8, 21}, BandCase{2, 130}));

// A cross of edge 3 whose cells all hold red 40 i + 10 j at (i, j), shrunk
// by 2 in boxes: each turned face gives the mean of the block at its top
// left, which lies in another corner of the cell for each turn, and the
// turned face's last row and column are not read.
TEST(AssembleStrip, BoxesTheTurnedFaceWhenTheFactorDoesNotDivide)
{
    PPixmap image = TPixmap::Create(9, 12, FMT_RGB888, 4);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 9; ++x)
            image->WritePixel(x, y, Argb(255, 40 * (x % 3) + 10 * (y % 3), 0, 0));
    const PPixmap strip = AssembleStrip(image, 3, 2, {TCrossLayout::Vertical, TShrinkFilter::Box, false});
    ASSERT_EQ(strip->width, 9);
    ASSERT_EQ(strip->height, 1);
    // Face 0 (counter-clockwise) reads the cell's top right 2 x 2 (40, 80,
    // 50, 90), face 1 (clockwise) its bottom left (10, 50, 20, 60), face 5
    // (half turn) its bottom right (50, 90, 60, 100), the others its top left
    // (0, 40, 10, 50). Faces stand at x = 0, 1, 3, 4, 6, 7.
    EXPECT_EQ(Row(strip, 0),
              (std::vector<int>{Argb(255, 65, 0, 0), Argb(255, 35, 0, 0), 0, Argb(255, 25, 0, 0),
                                Argb(255, 25, 0, 0), 0, Argb(255, 25, 0, 0), Argb(255, 75, 0, 0), 0}));
}

// Values worked out by hand on small faces: every cell of an edge-4 cross
// holds a bright middle 2 x 2 (red 255, green 128) in a black ring, its alpha
// 0 in the top half and 255 in the bottom half of the cell.
TEST(AssembleStrip, BoxAndLinearLightOnHandWorkedFaces)
{
    PPixmap image = TPixmap::Create(12, 16, FMT_BGRA8888, 4);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 12; ++x) {
            const int i = x % 4, j = y % 4;
            const bool middle = i >= 1 && i <= 2 && j >= 1 && j <= 2;
            image->WritePixel(x, y, Argb(j < 2 ? 0 : 255, middle ? 255 : 0, middle ? 128 : 0, 0));
        }
    const struct {
        int factor;
        TShrinkFilter filter;
        bool linear;
        int pixel[4]; // of a 2 x 2 face from factor 2 (one at factor 4): top left, top right, bottom left,
                      // right
    } cases[] = {
        // Each 2 x 2 block holds one bright pixel: red 255 / 4 = 63.75, green
        // 32; in linear light 0.25 gives 137 and 0.2159 / 4 gives 66. Alpha
        // 0 or 255 (bilinear and box alike).
        {2,
         TShrinkFilter::Box,
         false,
         {Argb(0, 64, 32, 0), Argb(0, 64, 32, 0), Argb(255, 64, 32, 0), Argb(255, 64, 32, 0)}},
        {2,
         TShrinkFilter::Box,
         true,
         {Argb(0, 137, 66, 0), Argb(0, 137, 66, 0), Argb(255, 137, 66, 0), Argb(255, 137, 66, 0)}},
        {2,
         TShrinkFilter::Bilinear,
         false,
         {Argb(0, 63, 32, 0), Argb(0, 63, 32, 0), Argb(255, 63, 32, 0), Argb(255, 63, 32, 0)}},
        {2,
         TShrinkFilter::Bilinear,
         true,
         {Argb(0, 137, 66, 0), Argb(0, 137, 66, 0), Argb(255, 137, 66, 0), Argb(255, 137, 66, 0)}},
        // By 4: bilinear reads only the bright middle; a box reads all 16,
        // and alpha 8 x 255 / 16 is 127.5: the box rounds it to 128, the
        // bilinear middle (two 0, two 255) floors it to 127.
        {4, TShrinkFilter::Bilinear, false, {Argb(127, 255, 128, 0)}},
        {4, TShrinkFilter::Bilinear, true, {Argb(127, 255, 128, 0)}},
        {4, TShrinkFilter::Box, false, {Argb(128, 64, 32, 0)}},
        {4, TShrinkFilter::Box, true, {Argb(128, 137, 66, 0)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "factor " << c.factor << (c.filter == TShrinkFilter::Box ? " box" : " bilinear")
                     << (c.linear ? " linear" : ""));
        const PPixmap strip = AssembleStrip(image, 4, c.factor, {TCrossLayout::Vertical, c.filter, c.linear});
        const int size = 4 / c.factor;
        for (int face = 0; face < 6; ++face)
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    // Turned faces carry the alpha halves to other sides.
                    int sx, sy;
                    FaceSource(face, size, x, y, sx, sy);
                    const int q = (sy % size) * size + sx % size;
                    EXPECT_EQ(strip->ReadPixel(face * size + x, y), c.pixel[q])
                        << "face " << face << " at " << x << "," << y;
                }
    }
}

TEST(StripBuilder, RefusesBandsThatDoNotFit)
{
    // Edge 8 and factor 2 make a strip of 24 x 4. Each band below has a single fault for the two
    // rows asked for: one column too few, one row too few, or the wrong format.
    TStripBuilder builder(NoiseCross(8, FMT_RGBA8888, 1), 8, 2);
    EXPECT_THROW(builder.BuildRows(0, 2, TPixmap::Create(builder.Width() - 1, 2, FMT_RGBA8888, 4)),
                 TRuntimeException);
    EXPECT_THROW(builder.BuildRows(0, 2, TPixmap::Create(builder.Width(), 1, FMT_RGBA8888, 4)),
                 TRuntimeException);
    EXPECT_THROW(builder.BuildRows(0, 2, TPixmap::Create(builder.Width(), 2, FMT_BGRA8888, 4)),
                 TRuntimeException);
}

} // namespace
