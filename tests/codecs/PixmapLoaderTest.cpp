// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestPlatform.h"
#include "TestSupport.h"
#include "codecs/BmpReader.h"
#include "codecs/JpegReader.h"
#include "codecs/PixmapLoader.h"
#include "codecs/PngReader.h"
#include "codecs/TgaReader.h"
#include "pixmap/PixmapBlockCount.h"
#include "stream/MemoryStream.h"
#include "tests/fixtures/ImageFiles.h"

using namespace cubestrip;

namespace {

// Each test runs in a process of its own (ctest), so these see a chain that
// nothing has touched yet.
TEST(StandardLoaders, AProgramThatMadeNoSetUpCallReadsTheThreeFormats)
{
    // Every pixel is the same grey because the checks below look at sizes, not pixels.
    const imagefiles::ColourAt grey = [](int, int, uint8_t rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 90; };
    // Each format has a size of its own, and width differs from height, so swapped sides or a
    // result taken from another case would fail.
    const struct {
        const char *format;
        std::vector<uint8_t> file;
        int width, height;
    } cases[] = {
        {"BMP", imagefiles::RgbBmp(3, 4, grey).Build(), 3, 4},
        {"TGA", imagefiles::RgbaTga(6, 8, grey, 200).Build(), 6, 8},
        {"PNG", imagefiles::BlackOneBitPng(9, 12), 9, 12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        int width = 0, height = 0;
        // The probe comes before the load, so in the first round it is the probe that must bring
        // the standard readers into the chain. Probe and load get a stream each, so neither
        // depends on where the other stopped.
        EXPECT_EQ(ProbePixmapSize(TSource(TMemoryStream::Create(c.file)), &width, &height), 1);
        const PPixmap image = LoadPixmap(TSource(TMemoryStream::Create(c.file)));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
    }
}

// A reader registered before anything else still comes first, the standard
// ones after it in their order (TGA has no signature and must follow PNG and
// JPEG);
// the old set-up calls add nothing.
TEST(StandardLoaders, AReaderOfOnesOwnGoesAheadOfThemWhenEverItIsRegistered)
{
    // Only the identity of this reader matters here: the test walks the chain and loads nothing.
    struct TOwnLoader : TPixmapLoader {
        PPixmap LoadPixmap(const PStream &) override { return nullptr; }
    };
    const PPixmapLoader own = std::make_shared<TOwnLoader>();
    RegisterPixmapLoader(own);
    // These calls come after the own reader is registered. If one of them added a reader, it would
    // appear in the list below as a second entry or ahead of "own".
    InitBMPCodec();
    InitTGACodec();
    InitPNGCodec();
    InitJPEGCodec();
    std::vector<std::string> chain;
    // The walk follows _succ from the head, which is the order in which readers are asked. The own
    // reader is compared by pointer, since none of the casts would recognise it.
    for (PPixmapLoader l = PixmapLoaderChainHead(); l; l = l->_succ)
        chain.push_back(l == own                                          ? "own"
                        : std::dynamic_pointer_cast<TPixmapLoaderPNG>(l)  ? "PNG"
                        : std::dynamic_pointer_cast<TPixmapLoaderJPEG>(l) ? "JPEG"
                        : std::dynamic_pointer_cast<TPixmapLoaderTGA>(l)  ? "TGA"
                        : std::dynamic_pointer_cast<TPixmapLoaderBMP>(l)  ? "BMP"
                                                                          : "other");
    EXPECT_EQ(chain, (std::vector<std::string>{"own", "PNG", "JPEG", "TGA", "BMP"}));
}

// Test readers: each records where it started and what it saw, then acts as told.
struct Attempt {
    std::string reader;
    // The stream's position when the reader was called, taken before it read anything.
    int64_t start;
};
// Shared by all scripted readers and filled in call order, by loads and probes alike. Tests check
// its size to see how far the chain went, and clear it between steps.
std::vector<Attempt> attempts;

// A reader whose answer a test sets through action() and reason(). Loading and probing follow the
// same script: log the attempt, read two bytes, record the reason if there is one, then act.
class TScriptedLoader : public TPixmapLoader {
  public:
    // Refuse gives null or 0 quietly. RunOut skips far beyond the end of the short test streams,
    // as a reader of a cut-off file would. Accept takes the first two bytes as width and height.
    // Fail raises an exception that is not a stream exception.
    enum Action { Refuse, RunOut, Accept, Fail };
    TScriptedLoader(std::string name, Action action) : _name(std::move(name)), _action(action) {}

    PPixmap LoadPixmap(const PStream &stream) override
    {
        // Logged before the read, so a reader that runs out on a one-byte stream still counts as
        // asked.
        attempts.push_back({_name, stream->Pos()});
        uint8_t first[2];
        stream->ReadBytes(first, 2); // moves the position, as real readers do
        // The reason is recorded before the action is chosen, so a test can also have a reader
        // record one and then accept or run out.
        if (!_reason.empty())
            RecordLoadRefusal(_reason);
        switch (_action) {
        case RunOut: stream->SkipBytes(1 << 20); return nullptr;
        // Bytes 5 and 7 at the start position give a 5 x 7 image, so the size also tells where the
        // reader began to read.
        case Accept: return TPixmap::Create(first[0], first[1], FMT_I8, 4);
        case Fail: throw TRuntimeException(std::string_view("reader broke"));
        case Refuse: break;
        }
        return nullptr;
    }

    // Tells the size the first two bytes give, when it would accept them.
    int ProbeSize(const PStream &stream, int *width, int *height) override
    {
        attempts.push_back({_name, stream->Pos()});
        uint8_t first[2];
        stream->ReadBytes(first, 2);
        // The prefix lets a test tell a reason recorded by a probe from one recorded by a load.
        if (!_reason.empty())
            RecordLoadRefusal("probed: " + _reason);
        switch (_action) {
        case RunOut: stream->SkipBytes(1 << 20); return 0;
        // The sizes are written in this case alone, so a test can check that they keep their old
        // values otherwise.
        case Accept: *width = first[0], *height = first[1]; return 1;
        case Fail: throw TRuntimeException(std::string_view("reader broke"));
        case Refuse: break;
        }
        return 0;
    }

    // These return references so that a test can change the script of a reader that is already in
    // the chain.
    Action &action() { return _action; }
    std::string &reason() { return _reason; }

  private:
    std::string _name;
    Action _action;
    std::string _reason; // recorded on every attempt when not empty
};

std::shared_ptr<TScriptedLoader> first, second, third;

// Joins in the order third, second, first, so "first" is offered data first.
class PixmapLoaderTest : public testing::Test {
  protected:
    // Runs once for the suite, because each registration adds to the chain and nothing here takes
    // a reader out again.
    static void SetUpTestSuite()
    {
        third = std::make_shared<TScriptedLoader>("third", TScriptedLoader::Refuse);
        second = std::make_shared<TScriptedLoader>("second", TScriptedLoader::Refuse);
        first = std::make_shared<TScriptedLoader>("first", TScriptedLoader::Refuse);
        RegisterPixmapLoader(third);
        RegisterPixmapLoader(second);
        RegisterPixmapLoader(first);
    }
    // The readers stay registered from test to test, so the log and every script go back to their
    // defaults here.
    void SetUp() override
    {
        attempts.clear();
        first->action() = second->action() = third->action() = TScriptedLoader::Refuse;
        first->reason() = second->reason() = third->reason() = "";
    }

    static std::string Refusal() { return Utf8FromString(LastLoadRefusal()); }
};

TEST_F(PixmapLoaderTest, NewestLoaderComesFirstAndEachStartsAtTheSamePosition)
{
    EXPECT_EQ(PixmapLoaderChainHead(), first);
    auto stream = TMemoryStream::Create(std::vector<uint8_t>{9, 9, 9, 5, 7, 1, 1});
    // A start other than 0 shows that the chain returns to where the caller's stream stood and not
    // to its beginning.
    stream->Seek(3);
    third->action() = TScriptedLoader::Accept;
    // The first reader runs out and the second refuses after moving two bytes, so the position
    // must be restored after both ways of giving up.
    first->action() = TScriptedLoader::RunOut;
    PPixmap p = LoadPixmap(TSource(stream));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->width, 5);
    EXPECT_EQ(p->height, 7);
    ASSERT_EQ(attempts.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(attempts[i].reader, std::vector<std::string>({"first", "second", "third"})[i]);
        EXPECT_EQ(attempts[i].start, 3);
    }
    // Only the wrapper was closed: the caller's stream is open where the last reader stopped.
    EXPECT_EQ(stream->Pos(), 5);
    EXPECT_EQ(stream->Seek(0), 0);
}

TEST_F(PixmapLoaderTest, TheFirstAcceptingReaderWins)
{
    second->action() = TScriptedLoader::Accept;
    // The third would accept too, so two attempts prove that the chain stops at the second.
    third->action() = TScriptedLoader::Accept;
    PPixmap p = LoadPixmap(TSource(TMemoryStream::Create(std::vector<uint8_t>{2, 3})));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(attempts.size(), 2u);
}

TEST_F(PixmapLoaderTest, EveryRefusalGivesNull)
{
    // With one byte, the two-byte read fails in every reader before its action is looked at.
    EXPECT_EQ(LoadPixmap(TSource(TMemoryStream::Create(std::vector<uint8_t>{1}))), nullptr)
        << "every reader runs out of data";
    EXPECT_EQ(attempts.size(), 3u);
    attempts.clear();
    EXPECT_EQ(LoadPixmap(TSource("/nonexistent/file.bmp")), nullptr);
    EXPECT_TRUE(attempts.empty()) << "no reader is called without a stream";
}

TEST_F(PixmapLoaderTest, OtherErrorsLeaveAtOnceAndTheFileIsClosed)
{
    TempDir dir;
    std::string path = dir.File("image.bin");
    WriteFileBytes(path, {4, 4, 4});
    second->action() = TScriptedLoader::Fail;
    // The third reader is ready to accept, so the exception can leave only if the chain does not
    // go on after the failure.
    third->action() = TScriptedLoader::Accept;
    EXPECT_THROW(LoadPixmap(TSource(path)), TRuntimeException);
    EXPECT_EQ(attempts.size(), 2u) << "no later reader is tried";
    EXPECT_FALSE(FileIsOpen(path));
}

TEST_F(PixmapLoaderTest, TheFirstRecordedRefusalStandsUntilTheNextLoad)
{
    const auto bytes = std::vector<uint8_t>{2, 3};
    // Both readers record a reason in the same load, and the earlier one must stay.
    first->reason() = "not quite mine";
    second->reason() = "mine, but broken";
    EXPECT_EQ(LoadPixmap(TSource(TMemoryStream::Create(bytes))), nullptr);
    EXPECT_EQ(Refusal(), "not quite mine");

    first->reason() = "";
    second->reason() = "";
    EXPECT_EQ(LoadPixmap(TSource(TMemoryStream::Create(bytes))), nullptr);
    EXPECT_EQ(Refusal(), "is not recognised as a BMP, TGA, PNG or JPEG image")
        << "each load starts with an empty record";
    // With no reader's reason, LastLoadRefusal falls back to a general sentence while
    // LastReaderRefusal stays empty.
    EXPECT_EQ(Utf8FromString(LastReaderRefusal()), "");

    second->reason() = "mine, but broken";
    first->action() = TScriptedLoader::RunOut;
    EXPECT_EQ(LoadPixmap(TSource(TMemoryStream::Create(bytes))), nullptr);
    EXPECT_EQ(Refusal(), "mine, but broken")
        << "a reader that ran out of data does not hide a later one's reason";

    // The second reader still records its reason in this load, so the success of the third has to
    // clear it.
    third->action() = TScriptedLoader::Accept;
    EXPECT_NE(LoadPixmap(TSource(TMemoryStream::Create(bytes))), nullptr);
    EXPECT_EQ(Refusal(), "") << "a load that succeeds leaves no refusal";

    EXPECT_EQ(LoadPixmap(TSource("/nonexistent/file.bmp")), nullptr);
    EXPECT_EQ(Refusal(), "no such file");
    EXPECT_EQ(Utf8FromString(LastReaderRefusal()), "");
}

TEST_F(PixmapLoaderTest, TheProbeAsksTheReadersInTurnFromTheSameStart)
{
    auto stream = TMemoryStream::Create(std::vector<uint8_t>{9, 9, 9, 5, 7, 1, 1});
    stream->Seek(3);
    first->action() = TScriptedLoader::RunOut;
    second->action() = TScriptedLoader::Accept;
    third->action() = TScriptedLoader::Accept;
    // Compared again after the probe, to show that telling the size takes no pixel block.
    const long long blocks = PixmapBlocksAllocated();
    int width = -1, height = -1;
    EXPECT_EQ(ProbePixmapSize(TSource(stream), &width, &height), 1);
    EXPECT_EQ(width, 5);
    EXPECT_EQ(height, 7);
    ASSERT_EQ(attempts.size(), 2u) << "the first reader that can tell is the last asked";
    EXPECT_EQ(attempts[0].reader, "first");
    EXPECT_EQ(attempts[1].reader, "second");
    EXPECT_EQ(attempts[0].start, 3);
    EXPECT_EQ(attempts[1].start, 3);
    EXPECT_EQ(PixmapBlocksAllocated(), blocks);
    EXPECT_EQ(stream->Seek(0), 0) << "the caller's stream stays open";
}

TEST_F(PixmapLoaderTest, TheProbeTellsNothingWhenNoReaderCan)
{
    // The start value -1 is no real size, so the checks below can show that a probe without an
    // answer leaves both untouched.
    int width = -1, height = -1;
    const auto twoBytes = std::vector<uint8_t>{4, 4};
    EXPECT_EQ(ProbePixmapSize(TSource(TMemoryStream::Create(twoBytes)), &width, &height), 0);
    EXPECT_EQ(attempts.size(), 3u);
    EXPECT_EQ(ProbePixmapSize(TSource(TMemoryStream::Create(std::vector<uint8_t>{4})), &width, &height), 0)
        << "every reader runs out of data";
    attempts.clear();
    EXPECT_EQ(ProbePixmapSize(TSource("/nonexistent/file.bmp"), &width, &height), 0);
    EXPECT_TRUE(attempts.empty());
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);

    second->action() = TScriptedLoader::Fail;
    EXPECT_THROW(ProbePixmapSize(TSource(TMemoryStream::Create(twoBytes)), &width, &height),
                 TRuntimeException)
        << "only stream exceptions count as not knowing";
}

TEST_F(PixmapLoaderTest, OnlyAProbeThatCannotTellReplacesTheRecordedRefusal)
{
    const auto bytes = std::vector<uint8_t>{2, 3};
    first->reason() = "from the load";
    EXPECT_EQ(LoadPixmap(TSource(TMemoryStream::Create(bytes))), nullptr);
    first->reason() = "from the probe";
    int width = 0, height = 0;
    // The first reader records a reason during this probe, but the second then tells the size, so
    // the reason from the earlier load must survive.
    second->action() = TScriptedLoader::Accept;
    EXPECT_EQ(ProbePixmapSize(TSource(TMemoryStream::Create(bytes)), &width, &height), 1);
    EXPECT_EQ(Refusal(), "from the load");

    second->action() = TScriptedLoader::Refuse;
    EXPECT_EQ(ProbePixmapSize(TSource(TMemoryStream::Create(bytes)), &width, &height), 0);
    EXPECT_EQ(Refusal(), "probed: from the probe");
    // With no reason recorded, even the general sentence replaces what the previous probe left.
    first->reason() = "";
    EXPECT_EQ(ProbePixmapSize(TSource(TMemoryStream::Create(bytes)), &width, &height), 0);
    EXPECT_EQ(Refusal(), "is not recognised as a BMP, TGA, PNG or JPEG image");
}

// A stream that cannot tell its position is refused without asking anyone.
class TNoPositionStream : public TStream {
  public:
    // Pos is not overridden, so the base class answers for the position.
    int Read(void *, int) override { return 0; }
    int Close() override
    {
        ++closes;
        return 0;
    }
    // Public, so the test can see whether the chain closed a stream that belongs to the caller.
    int closes = 0;
};

TEST_F(PixmapLoaderTest, AStreamWithoutPositionIsRefused)
{
    auto stream = std::make_shared<TNoPositionStream>();
    EXPECT_EQ(LoadPixmap(TSource(stream)), nullptr);
    int width = 0, height = 0;
    EXPECT_EQ(ProbePixmapSize(TSource(stream), &width, &height), 0);
    EXPECT_TRUE(attempts.empty());
    EXPECT_EQ(stream->closes, 0) << "the caller's stream stays open";
}

} // namespace
