// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "ProgramRunner.h"
#include "SaveFaults.h"
#include "TestPlatform.h"
#include "TestSupport.h"
#include "codecs/PngWriter.h"
#include "converter/Strip.h"
#include "converter/StripSave.h"
#include "pixmap/PixmapBlocks.h"
#include "runtime/Strings.h"
#include "stream/MemoryStream.h"
#include "stream/StreamExceptions.h"

using namespace cubestrip;
namespace fs = std::filesystem;

namespace {

PPixmap NoiseCross(int edge, int format, uint32_t seed)
{
    PPixmap image = TPixmap::Create(3 * edge, 4 * edge, format, 4);
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            seed = seed * 1103515245u + 12345u;
            image->WritePixel(x, y, static_cast<int>(seed ^ (seed >> 11)));
        }
    return image;
}

struct SaveCase {
    const char *name;
    int format; // of the cross
    int edge;
    int factor;
};

void PrintTo(const SaveCase &c, std::ostream *os) { *os << c.name; }

class StripSaveFile : public testing::TestWithParam<SaveCase> {};

// Whatever the band height, the file is the one the whole strip gives.
TEST_P(StripSaveFile, IsTheFileOfTheWholeStrip)
{
    const SaveCase &c = GetParam();
    const PPixmap image = NoiseCross(c.edge, c.format, uint32_t(c.edge + c.format));
    TempDir dir;
    const std::string whole = dir.File("whole.png");
    ASSERT_EQ(SavePixmapPNG(AssembleStrip(image, c.edge, c.factor), TSource(whole), 5), 1);
    const std::vector<uint8_t> expected = ReadFileBytes(whole);
    for (int bandRows : {0, 1, 5, 1000}) {
        SCOPED_TRACE(bandRows);
        const std::string banded = dir.File("banded.png");
        ASSERT_EQ(SaveStripPNG(image, c.edge, c.factor, TSource(banded), 5, bandRows), 1);
        EXPECT_EQ(ReadFileBytes(banded), expected);
        EXPECT_TRUE(LastSaveFailure().empty());
    }
    // An open stream gets the same bytes.
    auto stream = std::make_shared<TMemoryStream>();
    ASSERT_EQ(SaveStripPNG(image, c.edge, c.factor, TSource(PStream(stream)), 5, 3), 1);
    EXPECT_EQ(stream->Bytes(), expected);

    // Where no second thread can be started, this thread builds the same
    // bands: 0 the same bytes, 1 other bytes, 2 no strip, 3 a thread started.
    TChildOptions noThreads;
    noThreads.noNewThreads = true;
    noThreads.unprivileged = IsSuperUser();
    const int alone = RunInChild(
        [&] {
            try {
                std::thread([] {}).join();
                return 3;
            } catch (const std::system_error &) {
            }
            for (int bandRows : {0, 1, 7}) {
                auto alone = std::make_shared<TMemoryStream>();
                if (SaveStripPNG(image, c.edge, c.factor, TSource(PStream(alone)), 5, bandRows) != 1)
                    return 2;
                if (alone->Bytes() != expected)
                    return 1;
            }
            return 0;
        },
        noThreads);
    if (alone == -1 || alone == 3 || alone == 253)
        GTEST_SKIP() << "no child process here that cannot start a thread";
    EXPECT_EQ(alone, 0) << "1: other bytes; 2: no strip";
}

INSTANTIATE_TEST_SUITE_P(Crosses, StripSaveFile,
                         testing::Values(SaveCase{"Bgr888Factor1", FMT_BGR888, 40, 1},
                                         SaveCase{"Bgr888Factor2", FMT_BGR888, 40, 2},
                                         SaveCase{"Rgba8888Factor4NotDividing", FMT_RGBA8888, 42, 4},
                                         SaveCase{"I8Factor8", FMT_I8, 64, 8},
                                         SaveCase{"Bgra8888Factor32", FMT_BGRA8888, 70, 32},
                                         SaveCase{"Rgb888Factor16", FMT_RGB888, 48, 16}),
                         [](const testing::TestParamInfo<SaveCase> &info) { return info.param.name; });

TEST(StripSave, AStripOfNoRowsIsRefusedAsTheWholeStripIs)
{
    const PPixmap image = NoiseCross(5, FMT_BGR888, 1);
    TempDir dir;
    EXPECT_EQ(SavePixmapPNG(AssembleStrip(image, 5, 8), TSource(dir.File("a.png")), 5), 0);
    const TString refusal = LastSaveFailure();
    EXPECT_EQ(SaveStripPNG(image, 5, 8, TSource(dir.File("b.png")), 5), 0);
    EXPECT_EQ(LastSaveFailure(), refusal);
    EXPECT_FALSE(refusal.empty());
    EXPECT_TRUE(FolderEntries(dir.Path()).empty());
}

// How one save ended.
struct Outcome {
    int result = -1;    // -1 when it raised
    std::string raised; // which exception
    std::string failure;
    std::vector<uint8_t> target;
    std::vector<std::string> entries;

    bool operator==(const Outcome &) const = default;
};

void PrintTo(const Outcome &o, std::ostream *os)
{
    *os << "result " << o.result << " raised '" << o.raised << "' failure '" << o.failure << "' "
        << o.target.size() << " bytes, " << o.entries.size() << " entries";
}

template <class Save> Outcome SaveOver(const TempDir &dir, const std::vector<uint8_t> &old, Save save)
{
    const std::string target = dir.File("out.png");
    WriteFileBytes(target, old);
    Outcome o;
    try {
        o.result = save(TSource(target));
        o.failure = Utf8FromString(LastSaveFailure());
    } catch (const TStreamWriteException &) {
        o.raised = "TStreamWriteException";
    } catch (const TRuntimeException &e) {
        o.raised = Utf8FromString(e.Message());
    }
    o.target = ReadFileBytes(target);
    o.entries = FolderEntries(dir.Path());
    return o;
}

// Each system call of the save failing in turn, during the encode and after
// it, ends the banded save as it ends the save of the whole strip: the same
// result or exception, the same reason, the old file kept and no temporary
// left.
TEST(StripSave, EveryFailingStepEndsAsTheWholeStripsSaveEnds)
{
    // Incompressible and several times the replacement stream's buffer, so
    // that writes fail while bands are still being built.
    const int edge = 96;
    const PPixmap image = NoiseCross(edge, FMT_RGBA8888, 5);
    const PPixmap strip = AssembleStrip(image, edge, 1);
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    TempDir dir;

    size_t steps = 0;
    {
        TSaveFaults count;
        ASSERT_EQ(SavePixmapPNG(strip, TSource(dir.File("out.png")), 5), 1);
        steps = count.Steps().size();
    }
    ASSERT_GT(steps, 4u);
    for (size_t failAt = 0; failAt < steps; ++failAt) {
        SCOPED_TRACE(failAt);
        Outcome expected, banded;
        {
            TSaveFaults faults(static_cast<int>(failAt));
            expected = SaveOver(dir, old, [&](const TSource &t) { return SavePixmapPNG(strip, t, 5); });
        }
        {
            TSaveFaults faults(static_cast<int>(failAt));
            banded =
                SaveOver(dir, old, [&](const TSource &t) { return SaveStripPNG(image, edge, 1, t, 5, 4); });
        }
        EXPECT_EQ(banded, expected);
        if (banded.result != 1) {
            EXPECT_EQ(banded.entries, std::vector<std::string>{"out.png"});
        }
    }
}

// A stream that fails once it has taken some bytes: the failure is raised
// while the second thread may be building, and the save raises it as the
// whole strip's save does.
TEST(StripSave, AStreamThatFailsMidEncodeRaisesItsException)
{
    const PPixmap image = NoiseCross(64, FMT_BGR888, 9);
    for (int room : {0, 100, 5000, 60000}) {
        SCOPED_TRACE(room);
        EXPECT_THROW(
            SavePixmapPNG(AssembleStrip(image, 64, 1), PStream(std::make_shared<TLimitedStream>(room)), 5),
            TStreamWriteException);
        EXPECT_THROW(SaveStripPNG(image, 64, 1, PStream(std::make_shared<TLimitedStream>(room)), 5, 2),
                     TStreamWriteException);
    }
}

// Pixel blocks made on any thread but the saving one fail, as memory that
// runs out would.
std::thread::id savingThread;
void FailOffTheSavingThread(int64_t)
{
    if (std::this_thread::get_id() != savingThread)
        throw TRuntimeException(std::string_view("no memory for the turned face"));
}

// What the second thread raises while it builds reaches the caller, the old
// file kept and no temporary left. Here the building thread's scratch
// pixmaps cannot be had.
TEST(StripSave, AFailureWhileBuildingReachesTheCaller)
{
    const PPixmap image = NoiseCross(64, FMT_BGR888, 3);
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    TempDir dir;
    savingThread = std::this_thread::get_id();
    const TPixmapBlockObserver kept = SetPixmapBlockObserver(FailOffTheSavingThread);
    const Outcome o =
        SaveOver(dir, old, [&](const TSource &t) { return SaveStripPNG(image, 64, 1, t, 5, 8); });
    SetPixmapBlockObserver(kept);
    EXPECT_EQ(o.result, -1);
    EXPECT_EQ(o.raised, "no memory for the turned face");
    EXPECT_EQ(o.target, old);
    EXPECT_EQ(o.entries, std::vector<std::string>{"out.png"});
}

} // namespace
