// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

// The library used from several threads at once: loading, probing,
// assembling and saving (whole, and in bands built on a thread of the save's
// own) on eight threads gives each thread what it gets alone, and no thread sees another's refusal or save
// failure. The test command also runs this under ThreadSanitizer.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ConverterTestSupport.h"
#include "TestPlatform.h"
#include "TestSupport.h"
#include "codecs/PixmapLoader.h"
#include "codecs/PngWriter.h"
#include "converter/Strip.h"
#include "converter/StripSave.h"
#include "runtime/Strings.h"
#include "tests/fixtures/JpegFiles.h"

using namespace cubestrip;

namespace {

struct Job {
    std::string name; // the input's file name
    std::vector<uint8_t> file;
    int factor;
    bool saveFails; // the strip goes to a folder that is not there
};

// What one conversion gave.
struct Outcome {
    int probed = 0, probedWidth = 0, probedHeight = 0;
    std::string refusal;     // LastLoadRefusal after a failed load
    std::string saveFailure; // LastSaveFailure after a failed save
    std::vector<uint8_t> strip;
    std::vector<uint8_t> banded; // the same strip saved by SaveStripPNG

    bool operator==(const Outcome &) const = default;
};

Outcome Convert(const TempDir &dir, const Job &job, const std::string &output)
{
    Outcome o;
    const std::string input = dir.File(job.name);
    o.probed = ProbePixmapSize(TSource(input), &o.probedWidth, &o.probedHeight);
    PPixmap cross = LoadPixmap(TSource(input));
    if (!cross) {
        o.refusal = Utf8FromString(LastLoadRefusal());
        return o;
    }
    PPixmap strip = AssembleStrip(cross, cross->width / 3, job.factor);
    if (!SavePixmapPNG(strip, TSource(output), 5)) {
        o.saveFailure = Utf8FromString(LastSaveFailure());
        return o;
    }
    o.strip = ReadFileBytes(output);
    if (!SaveStripPNG(cross, cross->width / 3, job.factor, TSource(output + ".banded"), 5, 3)) {
        o.saveFailure = "banded: " + Utf8FromString(LastSaveFailure());
        return o;
    }
    o.banded = ReadFileBytes(output + ".banded");
    return o;
}

uint8_t Mix(int x, int y, int salt) { return uint8_t(x * 7 + y * 13 + salt * 29); }

TEST(LibraryThreads, EightThreadsConvertingAtOnceGetWhatEachGetsAlone)
{
    const auto colours = [](int salt) {
        return [salt](int x, int y, uint8_t rgb[3]) {
            rgb[0] = Mix(x, y, salt);
            rgb[1] = Mix(y, x, salt + 1);
            rgb[2] = uint8_t(salt * 40);
        };
    };
    std::vector<uint8_t> cutShort = PngRgb(60, 80, colours(9));
    cutShort.resize(cutShort.size() / 2);
    const std::vector<Job> jobs = {
        {"a.bmp", Bmp24(96, 128, colours(1)), 1, false},
        {"b.tga", Tga32(120, 160, colours(2)), 2, false},
        {"c.png", PngRgb(48, 64, colours(3)), 1, false},
        {"d.png", PngRgb(192, 256, colours(4)), 4, false},
        {"e.bmp", Bmp24(36, 48, colours(5)), 2, true},
        {"f.png", cutShort, 1, false},
        {"g.tga", Tga32(30, 40, colours(7)), 1, false},
        {"h.bmp", Bmp24(150, 200, colours(8)), 8, false},
        {"i.jpg", imagefiles::RgbJpeg(72, 96, colours(10)).Encode(), 2, false},
    };
    TempDir dir;
    for (const Job &job : jobs)
        WriteFileBytes(dir.File(job.name), job.file);
    // Every save makes a new file, so that each takes the mode new files get.
    const auto outputFor = [&](size_t job, int thread, int round = 0) {
        return jobs[job].saveFails ? dir.File("missing/strip.png")
                                   : dir.File("strip-" + std::to_string(job) + "-" + std::to_string(thread) +
                                              "-" + std::to_string(round) + ".png");
    };
    // Saves leave the process's umask alone: one thread's save must not
    // hand another's new file (or the process's later ones) a wider mode.
    const int oldMask = SetCreationMask(027);

    // One after another first.
    std::vector<Outcome> alone;
    for (size_t i = 0; i < jobs.size(); ++i)
        alone.push_back(Convert(dir, jobs[i], outputFor(i, -1)));
    // The reference runs themselves are right: each good cross gives a strip
    // of six faces, the short file and the missing folder give reasons.
    for (size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(jobs[i].name);
        if (jobs[i].name == "f.png") {
            EXPECT_FALSE(alone[i].refusal.empty());
        } else if (jobs[i].saveFails) {
            EXPECT_FALSE(alone[i].saveFailure.empty());
        } else {
            const Picture strip = ReadPng(outputFor(i, -1));
            const int edge = jobs[i].name == "a.bmp"   ? 32
                             : jobs[i].name == "b.tga" ? 40
                             : jobs[i].name == "c.png" ? 16
                             : jobs[i].name == "d.png" ? 64
                             : jobs[i].name == "g.tga" ? 10
                             : jobs[i].name == "i.jpg" ? 24
                                                       : 50;
            EXPECT_EQ(strip.width, 6 * edge / jobs[i].factor);
            EXPECT_EQ(strip.height, edge / jobs[i].factor);
            EXPECT_EQ(alone[i].banded, alone[i].strip);
        }
    }

    // Then all at once, each thread going through the jobs from its own
    // starting point, so that different formats and failures overlap.
    constexpr int kThreads = 8;
    constexpr int kRounds = 3;
    std::vector<std::vector<std::string>> mismatches(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round)
                for (size_t k = 0; k < jobs.size(); ++k) {
                    const size_t i = (k + size_t(t)) % jobs.size();
                    if (!(Convert(dir, jobs[i], outputFor(i, t, round)) == alone[i]))
                        mismatches[t].push_back(jobs[i].name);
                }
        });
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_TRUE(mismatches[t].empty()) << "thread " << t << " differs on " << mismatches[t].front();

    const int maskAfter = SetCreationMask(oldMask);
    if (!HasPermissionBits())
        return;
    EXPECT_EQ(maskAfter, 027);
    size_t strips = 0;
    for (const std::string &name : FolderEntries(dir.Path()))
        if (name.starts_with("strip-")) {
            ++strips;
            EXPECT_EQ(FileModeBits(dir.File(name)), 0640) << name;
        }
    EXPECT_EQ(strips, 2u * 7u * (kThreads * kRounds + 1))
        << "seven good crosses, each saved whole and in bands";
}

// Eight threads that shrink in linear light at once, the first to need the
// sRGB tables in this program, all get the strip one thread gets after them.
TEST(LibraryThreads, ShrinkingInLinearLightOnEightThreadsAtOnceGivesEachTheSameStrip)
{
    const PPixmap cross = TPixmap::Create(96, 128, FMT_RGB888, 4);
    for (int y = 0; y < cross->height; ++y)
        for (int x = 0; x < cross->width; ++x)
            cross->WritePixel(x, y, int(0xFF000000u) | Mix(x, y, 1) << 16 | Mix(y, x, 2) << 8 | Mix(x, x, 3));
    const TStripStyle styles[2] = {{TCrossLayout::Vertical, TShrinkFilter::Box, true},
                                   {TCrossLayout::Vertical, TShrinkFilter::Bilinear, true}};
    std::vector<std::vector<uint8_t>> made(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            const PPixmap strip = AssembleStrip(cross, 32, 2, styles[t % 2]);
            made[size_t(t)].assign(strip->pixels, strip->pixels + strip->capacity);
        });
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 0; t < 8; ++t) {
        const PPixmap strip = AssembleStrip(cross, 32, 2, styles[t % 2]);
        EXPECT_EQ(made[size_t(t)], std::vector<uint8_t>(strip->pixels, strip->pixels + strip->capacity))
            << "thread " << t;
    }
}

// A reader registered while other threads load joins the chain without
// disturbing their loads.
TEST(LibraryThreads, RegisteringAReaderWhileOthersLoadIsSafe)
{
    TempDir dir;
    const std::vector<uint8_t> cross = Bmp24(30, 40, [](int x, int y, uint8_t rgb[3]) {
        rgb[0] = Mix(x, y, 1);
        rgb[1] = Mix(x, y, 2);
        rgb[2] = Mix(x, y, 3);
    });
    WriteFileBytes(dir.File("sky.bmp"), cross);
    struct TRefusingLoader : TPixmapLoader {
        PPixmap LoadPixmap(const PStream &) override { return nullptr; }
    };
    std::vector<int> loaded(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i)
                loaded[t] += LoadPixmap(TSource(dir.File("sky.bmp"))) != nullptr;
        });
    for (int i = 0; i < 20; ++i)
        RegisterPixmapLoader(std::make_shared<TRefusingLoader>());
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(loaded, std::vector<int>(4, 20));
}

} // namespace
