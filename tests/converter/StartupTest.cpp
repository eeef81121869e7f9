// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ConverterTestSupport.h"
#include "TestSupport.h"
#include "codecs/PixmapLoader.h"
#include "converter/Startup.h"
#include "stream/MemoryStream.h"
#include "tools/ImageFiles.h"

using namespace cubestrip;

namespace {

// Leaves the test where it found it.
class WorkingDirectoryKeeper {
  public:
    // Takes the folder current at construction, so the keeper must be made before the test moves
    // anywhere.
    WorkingDirectoryKeeper() : _saved(std::filesystem::current_path()) {}
    // Runs on every way out of the test, a failed ASSERT included.
    ~WorkingDirectoryKeeper() { std::filesystem::current_path(_saved); }
    WorkingDirectoryKeeper(const WorkingDirectoryKeeper &) = delete;
    WorkingDirectoryKeeper &operator=(const WorkingDirectoryKeeper &) = delete;

  private:
    std::filesystem::path _saved;
};

TEST(EnterProgramFolder, MovesBesideTheProgramAndTellsWhereItStarted)
{
    // Declared before dir and so destroyed after it: the old folder comes back last.
    WorkingDirectoryKeeper keeper;
    TempDir dir;
    std::filesystem::current_path(dir.Path());

    const TString started = EnterProgramFolder();
    // equivalent compares the folders themselves, not their spelling, so a path through a symbolic
    // link still matches.
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(started), dir.Path()))
        << BytesFromString(started);
    EXPECT_FALSE(std::filesystem::equivalent(std::filesystem::current_path(), dir.Path()));
    // This test program is the program: its file sits in the new working directory.
    EXPECT_TRUE(FileExists("StartupTest") || FileExists("StartupTest.exe"))
        << std::filesystem::current_path().string();
}

TEST(StartConverterUnits, JoinsTheThreeReaders)
{
    const ColourAt grey = [](int, int, uint8_t rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 90; };
    const struct {
        const char *format;
        std::vector<uint8_t> file;
        int width, height;
    } cases[] = {
        {"BMP", Bmp24(3, 4, grey), 3, 4},
        {"TGA", Tga32(6, 8, grey), 6, 8},
        {"PNG", imagefiles::BlackOneBitPng(9, 12), 9, 12},
    };
    // Loads must fail before the start, or the later successes would not show that
    // StartConverterUnits joined the readers. Nothing earlier in the same process may have
    // registered them.
    for (const auto &c : cases)
        EXPECT_FALSE(LoadPixmap(TSource(TMemoryStream::Create(c.file))))
            << c.format << " loads with no reader";

    StartConverterUnits();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        // A fresh stream for each load, so that none begins where an earlier attempt stopped
        // reading. The three sizes differ, so each image can be told from the others.
        const PPixmap image = LoadPixmap(TSource(TMemoryStream::Create(c.file)));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
    }
}

} // namespace
