// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "codecs/ImageReader.h"
#include "pixmap/PixmapBlockCount.h"
#include "stream/StreamExceptions.h"

using namespace cubestrip;

namespace {

// What a scripted step does: go on, refuse, run out of data, or break.
enum class Act { Pass, Refuse, RunOut, Break };

// One action for each step of a load, in the order they run. A step left out stays at Pass, so an
// empty script describes a load that succeeds.
struct Script {
    Act recognise = Act::Pass; // Refuse: not this format
    Act header = Act::Pass;
    Act pixels = Act::Pass;
};

// What the steps saw: their names in order, and the pixmap ReadPixels was handed.
struct Seen {
    std::string steps;
    // Stay at -1 when ReadPixels() was never reached.
    int width = -1, height = -1, format = -1;
    bool zeroFilled = false;
};

// Global because the loader creates its reader itself in NewReader(), which leaves a test no
// object to configure. A test sets the script before it loads and resets seen before it checks the
// steps.
Script script;
Seen seen;

// Each step reads one byte, as a real one moves the stream on.
class TScriptedReader : public TImageReader {
  public:
    const char *FormatName() const override { return "FAKE"; }

    bool Recognise(const PStream &stream) override
    {
        // The step is noted and its byte read before the answer is given, so a refused format
        // still appears in seen.steps.
        Step("recognise", stream, script.recognise);
        return script.recognise != Act::Refuse;
    }

    TResult<TPixmapShape> ReadHeader(const PStream &stream) override
    {
        Step("header", stream, script.header);
        if (script.header == Act::Refuse)
            return TFailure("FAKE depth 3 is not supported");
        // 3 x 2 differs in width and height, so swapping them is noticed.
        return TPixmapShape{3, 2, FMT_RGB888};
    }

    TStatus ReadPixels(const PStream &stream, TPixmap &pixmap) override
    {
        // Recorded before Step(), which may throw, so the values are there even when the pixels
        // run out or break.
        seen.width = pixmap.width;
        seen.height = pixmap.height;
        seen.format = pixmap.format;
        // Has to look before the marker below is written.
        seen.zeroFilled =
            std::all_of(pixmap.pixels, pixmap.pixels + pixmap.capacity, [](uint8_t b) { return !b; });
        Step("pixels", stream, script.pixels);
        if (script.pixels == Act::Refuse)
            return TFailure("FAKE rows do not match the size");
        // The last pixel of the 3 x 2 image; the test looks for 77 there to tell that it got this
        // very pixmap back.
        pixmap.PixelPtr(2, 1)[0] = 77;
        return TStatus();
    }

  private:
    static void Step(const char *name, const PStream &stream, Act act)
    {
        seen.steps += seen.steps.empty() ? name : std::string(" ") + name;
        // Leaves before the stream is touched, so this failure has nothing to do with missing
        // data.
        if (act == Act::Break)
            throw TRuntimeException(std::string_view("reader broke"));
        // Skipping 1048576 bytes of an eight-byte stream makes the stream itself raise its read
        // exception.
        if (act == Act::RunOut)
            stream->SkipBytes(1 << 20);
        stream->ReadByte();
    }
};

class TScriptedLoader : public TImageLoader {
  protected:
    // A new reader for each call; what must outlast it goes to the global seen.
    std::unique_ptr<TImageReader> NewReader() const override { return std::make_unique<TScriptedReader>(); }
};

// Eight bytes that count how often they were closed.
class TCountingStream : public TStream {
  public:
    int Read(void *buf, int count) override
    {
        // Limited to what is left of the eight bytes, so a read at the end returns 0.
        const int n = std::min(count, 8 - static_cast<int>(_pos));
        std::fill_n(static_cast<uint8_t *>(buf), n, uint8_t{1});
        _pos += n;
        return n;
    }
    int64_t Pos() override { return _pos; }
    int64_t Size() override { return 8; }
    // Counts the call and returns 0.
    int Close() override { return ++closes, 0; }
    int closes = 0;

  private:
    int64_t _pos = 0;
};

enum class Outcome { Null, Image, ReadException, RuntimeException };

struct LoadCase {
    std::string name;
    Script script;
    Outcome outcome;
    std::string reason; // recorded by the load
    std::string steps;  // the steps taken, in order
    // Pixmap blocks the load should allocate. It is 1 as soon as the header has passed, even if
    // the pixels are refused afterwards.
    long long blocks;
};

constexpr const char *ALL_STEPS = "recognise header pixels";

class ImageLoaderLoad : public testing::TestWithParam<LoadCase> {};

TEST_P(ImageLoaderLoad, TakesTheStepsInOrderAndRecordsTheReasonOnce)
{
    const LoadCase &c = GetParam();
    script = c.script;
    seen = Seen{};
    // The recorded reason outlives a load, so one left by an earlier case would otherwise show up
    // in this one.
    ClearLoadRefusal();
    auto stream = std::make_shared<TCountingStream>();
    const long long blocks = PixmapBlocksAllocated();
    TScriptedLoader loader;
    PPixmap image;
    Outcome outcome = Outcome::Null;
    // Null and the two kinds of exception are turned into one value, so the table can state the
    // expected ending.
    try {
        image = loader.LoadPixmap(stream);
        outcome = image ? Outcome::Image : Outcome::Null;
    } catch (const TStreamReadException &) {
        outcome = Outcome::ReadException;
    } catch (const TRuntimeException &) {
        outcome = Outcome::RuntimeException;
    }
    EXPECT_EQ(outcome, c.outcome);
    EXPECT_EQ(Utf8FromString(LastLoadRefusal()), c.reason);
    EXPECT_EQ(seen.steps, c.steps);
    EXPECT_EQ(PixmapBlocksAllocated() - blocks, c.blocks) << "memory only after the header passed";
    EXPECT_EQ(stream->closes, 0) << "the stream is borrowed";
    // A block exists just when ReadPixels() was reached, so seen has values to check.
    if (c.blocks > 0) {
        EXPECT_EQ(seen.width, 3);
        EXPECT_EQ(seen.height, 2);
        EXPECT_EQ(seen.format, FMT_RGB888);
        EXPECT_TRUE(seen.zeroFilled);
    }
    if (image) {
        EXPECT_EQ(image->width, 3);
        EXPECT_EQ(image->height, 2);
        EXPECT_EQ(image->PixelPtr(2, 1)[0], 77) << "the pixmap ReadPixels filled";
        // Each of the three steps reads one byte.
        EXPECT_EQ(stream->Pos(), 3) << "read forward, never back";
    }
}

// Values fill the steps from the first on, so one value sets recognise alone.
const Script READ = {}, NOT_MINE = {Act::Refuse}, CUT_SHORT = {Act::RunOut};
const Script HEADER_REFUSED = {Act::Pass, Act::Refuse}, HEADER_CUT = {Act::Pass, Act::RunOut},
             HEADER_BROKE = {Act::Pass, Act::Break};
const Script PIXELS_REFUSED = {Act::Pass, Act::Pass, Act::Refuse},
             PIXELS_CUT = {Act::Pass, Act::Pass, Act::RunOut},
             PIXELS_BROKE = {Act::Pass, Act::Pass, Act::Break};

// Running out of data is given a reason only once the format is known, and that reason starts with
// FormatName(). A reader that breaks for another cause leaves no reason in either place, and its
// exception passes through unchanged.
const LoadCase LOAD_CASES[] = {
    {"NotMine", NOT_MINE, Outcome::Null, "", "recognise", 0},
    {"RunsOutBeforeKnowing", CUT_SHORT, Outcome::ReadException, "", "recognise", 0},
    {"HeaderRefused", HEADER_REFUSED, Outcome::Null, "FAKE depth 3 is not supported", "recognise header", 0},
    {"HeaderRunsOut", HEADER_CUT, Outcome::ReadException, "FAKE data ends early", "recognise header", 0},
    {"HeaderBreaks", HEADER_BROKE, Outcome::RuntimeException, "", "recognise header", 0},
    {"PixelsRefused", PIXELS_REFUSED, Outcome::Null, "FAKE rows do not match the size", ALL_STEPS, 1},
    {"PixelsRunOut", PIXELS_CUT, Outcome::ReadException, "FAKE data ends early", ALL_STEPS, 1},
    {"PixelsBreak", PIXELS_BROKE, Outcome::RuntimeException, "", ALL_STEPS, 1},
    {"Read", READ, Outcome::Image, "", ALL_STEPS, 1},
};

// googletest needs these names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Steps, ImageLoaderLoad, testing::ValuesIn(LOAD_CASES),
                         [](const testing::TestParamInfo<LoadCase> &info) { return info.param.name; });

TEST(ImageLoader, ResultsTellNotMineFromRefused)
{
    TScriptedLoader loader;
    script = NOT_MINE;
    // Tests as false, just as a refusal would; IsMine() is what tells the two apart.
    const TReadResult<PPixmap> other = loader.Read(std::make_shared<TCountingStream>());
    EXPECT_FALSE(other.IsMine());
    EXPECT_FALSE(other);

    script = HEADER_CUT;
    ClearLoadRefusal();
    // Read() catches the stream's exception and keeps it as the cause, whereas LoadPixmap() raises
    // it for the same script.
    const TReadResult<PPixmap> cut = loader.Read(std::make_shared<TCountingStream>());
    EXPECT_TRUE(cut.IsMine());
    EXPECT_FALSE(cut);
    EXPECT_EQ(Utf8FromString(cut.Reason()), "FAKE data ends early");
    EXPECT_TRUE(cut.Cause() != nullptr);
    EXPECT_EQ(Utf8FromString(LastLoadRefusal()), "") << "only the entry points record";

    script = READ;
    const TReadResult<PPixmap> read = loader.Read(std::make_shared<TCountingStream>());
    ASSERT_TRUE(read);
    EXPECT_EQ((*read)->width, 3);
}

TEST(ImageLoader, TheProbeStopsAtTheHeaderAndRecordsNothing)
{
    TScriptedLoader loader;
    // A refused header gives 0 just like a foreign file, so the probe's caller can't tell one from
    // the other.
    const struct {
        Script script;
        int result;
    } cases[] = {{NOT_MINE, 0}, {HEADER_REFUSED, 0}, {READ, 1}};
    for (const auto &c : cases) {
        script = c.script;
        seen = Seen{};
        ClearLoadRefusal();
        const long long blocks = PixmapBlocksAllocated();
        int width = -1, height = -1;
        EXPECT_EQ(loader.ProbeSize(std::make_shared<TCountingStream>(), &width, &height), c.result);
        // On 0 the caller's variables must keep their old values.
        EXPECT_EQ(width, c.result ? 3 : -1);
        EXPECT_EQ(height, c.result ? 2 : -1);
        EXPECT_EQ(seen.steps.find("pixels"), std::string::npos);
        EXPECT_EQ(PixmapBlocksAllocated(), blocks);
        EXPECT_EQ(Utf8FromString(LastLoadRefusal()), "");
    }

    script = HEADER_CUT;
    int width = -1, height = -1;
    // Running out of data is no plain 0: the exception reaches the caller, but unlike in a load no
    // reason is recorded.
    EXPECT_THROW(loader.ProbeSize(std::make_shared<TCountingStream>(), &width, &height),
                 TStreamReadException);
    EXPECT_EQ(Utf8FromString(LastLoadRefusal()), "");
}

} // namespace
