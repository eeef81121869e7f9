// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ConverterTestSupport.h"
#include "ProgramRunner.h"
#include "TestSupport.h"
#include "converter/Convert.h"
#include "runtime/Strings.h"
#include "stream/MemoryStream.h"

using namespace cubestrip;

namespace {

// Each pixel gets its own colour as long as x stays below 256 and y below 52: y * 5 reaches 255 at
// row 51, and x * 9 wraps but repeats no value, as 9 is odd. A misplaced pixel therefore shows up.
void Sky(int x, int y, uint8_t rgb[3])
{
    rgb[0] = uint8_t(x * 9);
    rgb[1] = uint8_t(y * 5);
    rgb[2] = uint8_t(x ^ y);
}

// Gives an empty string on success, so an unexpected success matches no expected reason, and the
// reason is read only from a failed result.
std::string Reason(const TResult<TConvertInfo> &result)
{
    return result ? "" : Utf8FromString(result.Reason());
}

// The strip of a 40 x 52 cross (edge 13, so factor 4 leaves columns to no
// face) for each factor: the file the program writes, and what the call says
// of it.
TEST(ConvertCross, WritesTheProgramsStrip)
{
    // The finished strip is shrunk as a whole, not face by face. Edge 13 makes it 78 x 13; factor
    // 4 gives 78 / 4 = 19 columns, where six faces of 13 / 4 = 3 would need only 18.
    const struct {
        const char *factor;
        int width, height;
    } cases[] = {{"1", 78, 13}, {"2", 39, 6}, {"4", 19, 3}};
    TempDir dir;
    // 40 / 3 and 52 / 4 both round down to 13, so the cross is accepted although column 39 belongs
    // to no face.
    const std::vector<uint8_t> cross = Bmp24(40, 52, Sky);
    WriteFileBytes(dir.File("sky.bmp"), cross);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.factor);
        const ProgramResult run = RunProgram(CS_PROGRAM, {dir.File("sky.bmp"), c.factor});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        // Read before the next factor's run writes to the same name.
        const std::vector<uint8_t> expected = ReadFileBytes(dir.File("sky_strip.png"));

        TConvertOptions options;
        options.factor = std::stoi(c.factor);
        const TResult<TConvertInfo> made = ConvertCross(dir.File("sky.bmp"), dir.File("mine.png"), options);
        ASSERT_TRUE(made) << Reason(made);
        EXPECT_EQ(made->width, c.width);
        EXPECT_EQ(made->height, c.height);
        // The edge is that of the source face, so it stays 13 whatever the factor.
        EXPECT_EQ(made->edge, 13);
        EXPECT_EQ(made->factor, options.factor);
        // Comparing bytes rather than pixels also ties the call to the program's PNG encoding.
        EXPECT_EQ(ReadFileBytes(dir.File("mine.png")), expected);

        // From the caller's bytes to a stream, the same file.
        auto target = TMemoryStream::Create();
        // The target stays in a variable of its own so that its bytes can be read after the call.
        ASSERT_TRUE(
            ConvertCross(PStream(TMemoryView::Create(cross.data(), cross.size())), PStream(target), options));
        EXPECT_EQ(target->Bytes(), expected);
    }
}

// Every refusal says why, and leaves no file behind.
TEST(ConvertCross, RefusesWithAReason)
{
    TempDir dir;
    WriteFileBytes(dir.File("cross.bmp"), Bmp24(6, 8, Sky));
    WriteFileBytes(dir.File("square.bmp"), Bmp24(24, 24, Sky));
    WriteFileBytes(dir.File("lying.bmp"), Bmp24(32, 24, Sky));
    WriteFileBytes(dir.File("text.bmp"), {'h', 'e', 'l', 'l', 'o'});
    auto options = [](int factor, TCrossLayout layout, TShrinkFilter filter, bool linear) {
        TConvertOptions o;
        o.factor = factor;
        o.layout = layout;
        o.filter = filter;
        o.linear = linear;
        return o;
    };
    const TConvertOptions plain;
    const auto V = TCrossLayout::Vertical;
    const auto B = TShrinkFilter::Bilinear;
    const struct {
        std::string source;
        TConvertOptions options;
        std::string reason;
    } cases[] = {
        {"square.bmp", plain,
         "the image is 24 x 24 pixels, not 3:4: width / 3 gives a face edge of 8, height / 4 one of 6"},
        {"lying.bmp", plain,
         "the image is 32 x 24 pixels, not 3:4: width / 3 gives a face edge of 10, height / 4 one of 6; it "
         "looks like a horizontal cross of 4 x 3 faces, and cubestrip reads upright crosses of 3 x 4"},
        {"cross.bmp", options(4, V, B, false),
         "the face edge (2) is smaller than the factor (4), so the strip would be empty"},
        {"cross.bmp", options(3, V, B, false), "the factor must be 1, 2, 4, 8, 16 or 32; this one is 3"},
        {"cross.bmp", options(1, TCrossLayout::Horizontal, B, false),
         "the image is 6 x 8 pixels, not 4:3: width / 4 gives a face edge of 1, height / 3 one of 2; it "
         "looks "
         "like an upright cross of 3 x 4 faces, and the horizontal layout was asked for"},
        {"square.bmp", options(1, TCrossLayout::Auto, B, false),
         "the image is 24 x 24 pixels, neither 3:4 nor 4:3: width / 3 gives a face edge of 8 and height / 4 "
         "one of 6 for an upright cross; width / 4 gives 6 and height / 3 gives 8 for a horizontal one"},
        {"cross.bmp", options(1, static_cast<TCrossLayout>(7), B, false), "the cross layout is unknown"},
        {"cross.bmp", options(1, V, static_cast<TShrinkFilter>(-1), false), "the shrink filter is unknown"},
        {"missing.bmp", plain, "no such file"},
        {"text.bmp", plain, "is not recognised as a BMP, TGA, PNG or JPEG image"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        const TResult<TConvertInfo> made = ConvertCross(dir.File(c.source), dir.File("out.png"), c.options);
        EXPECT_EQ(Reason(made), c.reason);
        EXPECT_FALSE(FileExists(dir.File("out.png")));
    }
}

TEST(FindCrossShape, ReadsEachShapeAsTheLayoutAskedFor)
{
    const auto V = TCrossLayout::Vertical, H = TCrossLayout::Horizontal, A = TCrossLayout::Auto;
    const struct {
        int width, height;
        TCrossLayout asked;
        bool found;
        TCrossLayout layout;
        int edge;
    } cases[] = {
        {300, 400, V, true, V, 100},
        {300, 400, A, true, V, 100},
        {300, 400, H, false, V, 0},
        {400, 300, H, true, H, 100},
        {400, 300, A, true, H, 100},
        {400, 300, V, false, V, 0},
        // An extra column or row is never read.
        {302, 403, A, true, V, 100},
        {403, 302, A, true, H, 100},
        // 8 x 8 fits both ways (edge 2 either way): upright wins.
        {8, 8, A, true, V, 2},
        {8, 8, H, true, H, 2},
        {240, 240, A, false, V, 0},
        {240, 240, V, false, V, 0},
        {240, 240, H, false, V, 0},
        // Too small for a face: edge 0, as the upright rule has always let pass.
        {2, 3, V, true, V, 0},
        {2, 3, A, true, V, 0},
        {2, 3, H, false, V, 0},
        {3, 2, H, true, H, 0},
        {3, 2, A, true, H, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " asked " << int(c.asked));
        const TResult<TCrossShape> shape = FindCrossShape(c.width, c.height, c.asked);
        ASSERT_EQ(bool(shape), c.found) << (shape ? "" : Utf8FromString(shape.Reason()));
        if (c.found) {
            EXPECT_EQ(shape->layout, c.layout);
            EXPECT_EQ(shape->edge, c.edge);
        } else {
            EXPECT_FALSE(shape.Reason().empty());
        }
    }
    // Asked for upright, the words are the program's.
    EXPECT_EQ(FindCrossShape(32, 24, V).Reason(), CrossShapeReason(32, 24));
    EXPECT_EQ(
        Utf8FromString(FindCrossShape(301, 300, H).Reason()),
        "the image is 301 x 300 pixels, not 4:3: width / 4 gives a face edge of 75, height / 3 one of 100");
    EXPECT_EQ(Utf8FromString(FindCrossShape(4, 3, static_cast<TCrossLayout>(9)).Reason()),
              "the cross layout is unknown");
}

// A lying cross in a file, and the upright cross it folds into: the same
// strip file for every style, and the strip's pixels as worked out by hand.
TEST(ConvertCross, WritesTheStripOfALyingCrossInEveryStyle)
{
    // Edge 8: each cell (c, r) holds red 0 in its even rows, 255 in its odd
    // ones; green is 40 c + 10 r + the pixel's own column, blue 7 everywhere.
    const int edge = 8;
    auto lying = [&](int x, int y, uint8_t rgb[3]) {
        rgb[0] = y % 2 ? 255 : 0;
        rgb[1] = uint8_t(40 * (x / edge) + 10 * (y / edge) + x % edge);
        rgb[2] = 7;
    };
    // The folded cross: its bottom cell is the lying cross's cell (3, 1)
    // turned by a half turn; the corner cells are never read.
    auto upright = [&](int x, int y, uint8_t rgb[3]) {
        if (y >= 3 * edge)
            lying(4 * edge - 1 - (x - edge), 2 * edge - 1 - (y - 3 * edge), rgb);
        else
            lying(x, y, rgb);
    };
    TempDir dir;
    WriteFileBytes(dir.File("lying.bmp"), Bmp24(4 * edge, 3 * edge, lying));
    WriteFileBytes(dir.File("upright.bmp"), Bmp24(3 * edge, 4 * edge, upright));
    const struct {
        int factor;
        TCrossLayout layout;
        TShrinkFilter filter;
        bool linear;
        int red; // of every strip pixel
    } cases[] = {
        {1, TCrossLayout::Auto, TShrinkFilter::Box, true, -1},
        {2, TCrossLayout::Horizontal, TShrinkFilter::Bilinear, false, 127},
        {2, TCrossLayout::Auto, TShrinkFilter::Bilinear, true, 188},
        {2, TCrossLayout::Auto, TShrinkFilter::Box, false, 128},
        {4, TCrossLayout::Horizontal, TShrinkFilter::Box, true, 188},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "factor " << c.factor << " filter " << int(c.filter) << (c.linear ? " linear" : ""));
        TConvertOptions options;
        options.factor = c.factor;
        options.layout = c.layout;
        options.filter = c.filter;
        options.linear = c.linear;
        const TResult<TConvertInfo> made =
            ConvertCross(dir.File("lying.bmp"), dir.File("lying.png"), options);
        ASSERT_TRUE(made) << Reason(made);
        EXPECT_EQ(made->layout, TCrossLayout::Horizontal);
        EXPECT_EQ(made->edge, edge);
        EXPECT_EQ(made->width, 6 * edge / c.factor);
        EXPECT_EQ(made->height, edge / c.factor);
        options.layout = c.layout == TCrossLayout::Auto ? TCrossLayout::Auto : TCrossLayout::Vertical;
        const TResult<TConvertInfo> folded =
            ConvertCross(dir.File("upright.bmp"), dir.File("upright.png"), options);
        ASSERT_TRUE(folded) << Reason(folded);
        EXPECT_EQ(folded->layout, TCrossLayout::Vertical);
        EXPECT_EQ(ReadFileBytes(dir.File("lying.png")), ReadFileBytes(dir.File("upright.png")));

        const Picture strip = ReadPng(dir.File("lying.png"));
        ASSERT_EQ(strip.width, made->width);
        ASSERT_EQ(strip.height, made->height);
        // Face 3, the middle cell (1, 1), unturned: red alternates by row at
        // factor 1, and every other factor mixes a 0 row with a 255 row.
        for (int y = 0; y < strip.height; ++y)
            for (int x = 0; x < strip.width; ++x) {
                const uint8_t *px = strip.At(x, y);
                if (c.red >= 0) {
                    ASSERT_EQ(px[0], c.red) << x << "," << y;
                }
                ASSERT_EQ(px[2], 7) << x << "," << y;
                ASSERT_EQ(px[3], 255) << x << "," << y;
            }
        if (c.factor == 1)
            for (int y = 0; y < edge; ++y)
                for (int x = 0; x < edge; ++x) {
                    EXPECT_EQ(strip.At(3 * edge + x, y)[0], y % 2 ? 255 : 0);
                    EXPECT_EQ(strip.At(3 * edge + x, y)[1], 40 + 10 + x);
                }
    }
}

// The call's hook hears the load and the save on this thread; the
// process-wide one hears nothing of it.
TEST(ConvertCross, ReportsProgressToItsOwnHook)
{
    TempDir dir;
    WriteFileBytes(dir.File("sky.bmp"), Bmp24(24, 32, Sky));
    // Static, so that the hook below can count without capturing anything.
    static int processWide = 0;
    SetProgressHook([](int, int64_t, int64_t) { ++processWide; });
    std::vector<int> phases;
    TConvertOptions options;
    // Repeated reports of a phase collapse into one entry, so the number of reports doesn't
    // matter, but a phase that came back later would be listed twice. The vector has no lock and
    // relies on the calls coming on this thread.
    options.progress = [&](int phase, int64_t, int64_t) {
        if (phases.empty() || phases.back() != phase)
            phases.push_back(phase);
    };
    const TResult<TConvertInfo> made = ConvertCross(dir.File("sky.bmp"), dir.File("out.png"), options);
    // Cleared before the assertions, because a failed ASSERT leaves the test at once and the hook
    // would stay set for later tests.
    SetProgressHook(nullptr);
    ASSERT_TRUE(made) << Reason(made);
    EXPECT_EQ(phases, (std::vector<int>{PROGRESS_LOADING, PROGRESS_WRITING}));
    EXPECT_EQ(processWide, 0);
}

} // namespace
