// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

// Every public call that takes a factor, an edge or a name, given bad ones:
// each fails with a reason its caller can read, and none crashes.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ConverterTestSupport.h"
#include "TestSupport.h"
#include "codecs/PixmapLoader.h"
#include "codecs/PngWriter.h"
#include "converter/Convert.h"
#include "converter/Strip.h"
#include "converter/StripSave.h"
#include "pixmap/PixmapOps.h"
#include "runtime/Strings.h"
#include "stream/OpenStream.h"

using namespace cubestrip;

namespace {

// Bad arguments go to the strip, save, load, stream and resize calls, and each way of reporting
// failure is turned into one string, empty when the call succeeded. Exceptions, failed saves and
// failed conversions each have a small adapter for this, so calls that fail differently can share
// one table. The fixture loads a small grey cross and runs such a table, looking for expected
// words in each reason and for an output file that should not be there. A reason kept by the
// library is read straight after the call that failed, before another call is made.
void Grey(int x, int y, uint8_t rgb[3]) { rgb[0] = rgb[1] = rgb[2] = uint8_t(x + y); }

// A call's reason, or "" when it did not fail.
using Call = std::function<std::string()>;

// Only TRuntimeException becomes a reason; an exception of another type escapes and fails the
// test. One raised with an empty message would look the same as no failure.
std::string Raised(const std::function<void()> &call)
{
    try {
        call();
    } catch (const TRuntimeException &e) {
        return Utf8FromString(e.Message());
    }
    return "";
}

// The save is passed as the argument, so it has finished before LastSaveFailure is read here.
std::string SaveReason(int saved) { return saved ? "" : Utf8FromString(LastSaveFailure()); }

// Unlike a save, a conversion carries its reason in its own result, so no last-failure call is
// needed.
std::string ConvertReason(const TResult<TConvertInfo> &made)
{
    return made ? "" : Utf8FromString(made.Reason());
}

// GoogleTest builds a new fixture for each test, so the folder and the cross are not shared
// between tests.
class PublicEntries : public testing::Test {
  protected:
    void SetUp() override
    {
        // A cross of edge 8.
        WriteFileBytes(_dir.File("cross.bmp"), Bmp24(24, 32, Grey));
        _cross = LoadPixmap(_dir.File("cross.bmp"));
        // A fatal failure here keeps the test body from running with a null cross.
        ASSERT_NE(_cross, nullptr);
    }

    // Runs each call, expecting a reason that names what was wrong.
    void ExpectRefused(const std::vector<std::pair<std::string, Call>> &calls, const std::string &named)
    {
        // The checks don't stop at the first failure, so one run reports each entry that
        // misbehaves. The reason need only contain the expected text, which leaves room for a
        // prefix such as a file name.
        for (const auto &[name, call] : calls) {
            const std::string reason = call();
            EXPECT_FALSE(reason.empty()) << name;
            EXPECT_NE(reason.find(named), std::string::npos) << name << " gave \"" << reason << "\"";
            // A refused call must not leave a file behind, not even a partial one.
            EXPECT_FALSE(FileExists(Target())) << name;
        }
    }

    std::string Target() const { return _dir.File("out.png"); }

    TempDir _dir;
    PPixmap _cross;
};

TEST_F(PublicEntries, EveryBadFactorIsRefusedByName)
{
    // Zero and a negative, a number that is not a power of two, and two powers of two above the
    // limit of 32.
    for (int factor : {0, -1, 3, 64, 512}) {
        SCOPED_TRACE(factor);
        // ConvertCross takes the factor through its options, while the other entries take it as an
        // argument.
        TConvertOptions options;
        options.factor = factor;
        ExpectRefused(
            {
                {"AssembleStrip", [&] { return Raised([&] { AssembleStrip(_cross, 8, factor); }); }},
                {"TStripBuilder", [&] { return Raised([&] { TStripBuilder(_cross, 8, factor); }); }},
                {"SaveStripPNG", [&] { return SaveReason(SaveStripPNG(_cross, 8, factor, Target(), 5)); }},
                {"ConvertCross",
                 [&] { return ConvertReason(ConvertCross(_dir.File("cross.bmp"), Target(), options)); }},
            },
            "the factor must be 1, 2, 4, 8, 16 or 32; this one is " + std::to_string(factor));
    }
}

TEST_F(PublicEntries, EveryBadEdgeIsRefusedWithWhatItNeeds)
{
    // An upright cross of edge e needs 3e x 4e pixels. Edge 8 fits 24 x 32 exactly, so 9, needing
    // 27 x 36, is the first that is too large.
    const struct {
        int edge;
        std::string reason;
    } cases[] = {
        {-5, "the face edge must not be negative; this one is -5"},
        {9, "the face edge (9) needs a cross of 27 x 36 pixels; the image is 24 x 32"},
        {300, "the face edge (300) needs a cross of 900 x 1200 pixels; the image is 24 x 32"},
    };
    // TStripBuilder gets factor 2, which does not divide -5 or 9, yet the reason expected is still
    // the one about the edge.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.edge);
        ExpectRefused(
            {
                {"AssembleStrip", [&] { return Raised([&] { AssembleStrip(_cross, c.edge, 1); }); }},
                {"TStripBuilder", [&] { return Raised([&] { TStripBuilder(_cross, c.edge, 2); }); }},
                {"SaveStripPNG", [&] { return SaveReason(SaveStripPNG(_cross, c.edge, 1, Target(), 5)); }},
            },
            c.reason);
    }
    // Edge 0 assembles an empty strip, which no PNG can hold: the save says so.
    EXPECT_NE(SaveReason(SaveStripPNG(_cross, 0, 1, Target(), 5)), "");
}

TEST_F(PublicEntries, EveryBadStyleIsRefusedWithWhatItNeeds)
{
    const auto B = TShrinkFilter::Bilinear;
    // The first three cases use edge 8, which fits the upright cross, so the style is the only
    // thing wrong. The casts make values that the library must reject as unknown. A lying cross
    // needs 4e x 3e pixels: edge 7 fits in height (21 of 32) but not in width (28 of 24).
    const struct {
        TStripStyle style;
        int edge;
        std::string reason;
    } cases[] = {
        {{TCrossLayout::Auto, B, false},
         8,
         "a strip is cut from a vertical or a horizontal cross; auto is for finding which one an image "
         "holds"},
        {{static_cast<TCrossLayout>(5), B, false}, 8, "the cross layout is unknown"},
        {{TCrossLayout::Vertical, static_cast<TShrinkFilter>(2), true}, 8, "the shrink filter is unknown"},
        // The upright 24 x 32 cross holds a lying one of edge 6 at most.
        {{TCrossLayout::Horizontal, TShrinkFilter::Box, false},
         7,
         "the face edge (7) needs a cross of 28 x 21 pixels; the image is 24 x 32"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        ExpectRefused(
            {
                {"AssembleStrip", [&] { return Raised([&] { AssembleStrip(_cross, c.edge, 2, c.style); }); }},
                {"TStripBuilder", [&] { return Raised([&] { TStripBuilder(_cross, c.edge, 2, c.style); }); }},
                {"SaveStripPNG",
                 [&] { return SaveReason(SaveStripPNG(_cross, c.edge, 2, c.style, Target(), 5)); }},
            },
            c.reason);
    }
    // Edge 6 needs 24 x 18 pixels and is accepted; six faces shrunk from 6 to 3 pixels give a
    // width of 18.
    EXPECT_EQ(AssembleStrip(_cross, 6, 2, {TCrossLayout::Horizontal, B, false})->width, 18);
}

TEST_F(PublicEntries, ANullImageIsRefused)
{
    ExpectRefused(
        {
            {"AssembleStrip", [&] { return Raised([&] { AssembleStrip(nullptr, 8, 1); }); }},
            {"SaveStripPNG", [&] { return SaveReason(SaveStripPNG(nullptr, 8, 1, Target(), 5)); }},
            {"SavePixmapPNG", [&] { return SaveReason(SavePixmapPNG(nullptr, Target(), 5)); }},
        },
        "the image is null");
    // This call takes a source of bands rather than an image, so its null argument has a reason of
    // its own.
    ExpectRefused({{"SaveBandsPNG",
                    [&] { return SaveReason(SaveBandsPNG(6, 1, FMT_RGBA8888, nullptr, Target(), 5)); }}},
                  "no bands were given");
}

TEST_F(PublicEntries, EveryBadNameIsRefusedWithAReason)
{
    const std::string folder = _dir.File("folder");
    std::filesystem::create_directory(folder);
    // The missing file is bad only as a source: its folder exists, so a save to it would succeed
    // and add an entry that the listing at the end does not expect.
    const struct {
        std::string name;
        std::string asSource; // what a load says
        bool badTarget;       // a missing file is a good one
    } cases[] = {
        {"", "the name is empty", true},
        {_dir.File("missing.bmp"), "no such file", false},
        {folder, "is a folder, not an image file", true},
        {_dir.File("no folder/cross.bmp"), "no such file", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TSource name(c.name);
        int width = 0, height = 0;
        // The condition runs the load or probe before its branch reads LastLoadRefusal, so the
        // reason belongs to that very call. The lambdas hold references to this iteration's
        // variables and must not outlive it.
        const std::vector<std::pair<std::string, Call>> asSource = {
            {"LoadPixmap", [&] { return LoadPixmap(name) ? "" : Utf8FromString(LastLoadRefusal()); }},
            {"ProbePixmapSize",
             [&] { return ProbePixmapSize(name, &width, &height) ? "" : Utf8FromString(LastLoadRefusal()); }},
            {"ConvertCross", [&] { return ConvertReason(ConvertCross(name, Target())); }},
        };
        ExpectRefused(asSource, c.asSource);

        // As a target, the reason is the system's or the library's own.
        const std::vector<std::pair<std::string, Call>> asTarget = {
            {"SavePixmapPNG", [&] { return SaveReason(SavePixmapPNG(_cross, name, 5)); }},
            {"SaveStripPNG", [&] { return SaveReason(SaveStripPNG(_cross, 8, 1, name, 5)); }},
            {"ConvertCross", [&] { return ConvertReason(ConvertCross(_dir.File("cross.bmp"), name)); }},
        };
        if (c.badTarget) {
            for (const auto &[entry, call] : asTarget)
                EXPECT_NE(call(), "") << entry;
            // Opening the same name for writing must fail as well, with its reason left in
            // LastOpenFailure rather than LastSaveFailure.
            EXPECT_EQ(WriteStream(name), nullptr);
            EXPECT_NE(Utf8FromString(LastOpenFailure()), "");
        }

        // Both calls must fail for all four names, the missing file included; the wording is left
        // open and only an empty reason is an error.
        const std::vector<std::pair<std::string, Call>> streams = {
            {"OpenStream", [&] { return OpenStream(name, 1, 0) ? "" : Utf8FromString(LastOpenFailure()); }},
            {"ReadStream", [&] { return ReadStream(name) ? "" : Utf8FromString(LastOpenFailure()); }},
        };
        for (const auto &[entry, call] : streams)
            EXPECT_NE(call(), "") << entry;
    }
    // The exact listing shows that no refused call left an output, a temporary file or a newly
    // made folder beside the two entries set up by the test.
    EXPECT_EQ(FolderEntries(_dir.Path()), (std::vector<std::string>{"cross.bmp", "folder"}));
}

TEST_F(PublicEntries, ResizesOfBadSizesOrNoImageRaise)
{
    // Each case has one fault: a negative width, a negative height, or a good size with no image.
    const struct {
        bool image;
        int width, height;
    } cases[] = {{true, -1, 4}, {true, 4, -1}, {false, 4, 4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const PPixmap src = c.image ? _cross : nullptr;
        // Both resizes must raise an exception with a message; its wording is not checked.
        EXPECT_NE(Raised([&] { ResizePixmap(src, c.width, c.height); }), "");
        EXPECT_NE(Raised([&] { ResizePixmapGeneral(src, c.width, c.height); }), "");
    }
}

} // namespace
