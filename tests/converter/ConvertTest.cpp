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

void Sky(int x, int y, uint8_t rgb[3])
{
    rgb[0] = uint8_t(x * 9);
    rgb[1] = uint8_t(y * 5);
    rgb[2] = uint8_t(x ^ y);
}

std::string Reason(const TResult<TConvertInfo> &result)
{
    return result ? "" : Utf8FromString(result.Reason());
}

// The strip of a 40 x 52 cross (edge 13, so factor 4 leaves columns to no
// face) for each factor: the file the program writes, and what the call says
// of it.
TEST(ConvertCross, WritesTheProgramsStrip)
{
    const struct {
        const char *factor;
        int width, height;
    } cases[] = {{"1", 78, 13}, {"2", 39, 6}, {"4", 19, 3}};
    TempDir dir;
    const std::vector<uint8_t> cross = Bmp24(40, 52, Sky);
    WriteFileBytes(dir.File("sky.bmp"), cross);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.factor);
        const ProgramResult run = RunProgram(CS_PROGRAM, {dir.File("sky.bmp"), c.factor});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        const std::vector<uint8_t> expected = ReadFileBytes(dir.File("sky_strip.png"));

        TConvertOptions options;
        options.factor = std::stoi(c.factor);
        const TResult<TConvertInfo> made = ConvertCross(dir.File("sky.bmp"), dir.File("mine.png"), options);
        ASSERT_TRUE(made) << Reason(made);
        EXPECT_EQ(made->width, c.width);
        EXPECT_EQ(made->height, c.height);
        EXPECT_EQ(made->edge, 13);
        EXPECT_EQ(made->factor, options.factor);
        EXPECT_EQ(ReadFileBytes(dir.File("mine.png")), expected);

        // From the caller's bytes to a stream, the same file.
        auto target = TMemoryStream::Create();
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
         "the horizontal cross is not supported yet"},
        {"cross.bmp", options(1, TCrossLayout::Auto, B, false),
         "finding the cross's layout by itself is not supported yet"},
        {"cross.bmp", options(1, V, TShrinkFilter::Box, false), "the box filter is not supported yet"},
        {"cross.bmp", options(1, V, B, true), "shrinking in linear light is not supported yet"},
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

// The call's hook hears the load and the save on this thread; the
// process-wide one hears nothing of it.
TEST(ConvertCross, ReportsProgressToItsOwnHook)
{
    TempDir dir;
    WriteFileBytes(dir.File("sky.bmp"), Bmp24(24, 32, Sky));
    static int processWide = 0;
    SetProgressHook([](int, int64_t, int64_t) { ++processWide; });
    std::vector<int> phases;
    TConvertOptions options;
    options.progress = [&](int phase, int64_t, int64_t) {
        if (phases.empty() || phases.back() != phase)
            phases.push_back(phase);
    };
    const TResult<TConvertInfo> made = ConvertCross(dir.File("sky.bmp"), dir.File("out.png"), options);
    SetProgressHook(nullptr);
    ASSERT_TRUE(made) << Reason(made);
    EXPECT_EQ(phases, (std::vector<int>{PROGRESS_LOADING, PROGRESS_WRITING}));
    EXPECT_EQ(processWide, 0);
}

} // namespace
