// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ConverterTestSupport.h"
#include "TestPlatform.h"
#include "TestSupport.h"
#include "codecs/PixmapLoader.h"
#include "program/Startup.h"
#include "runtime/Strings.h"
#include "stream/MemoryStream.h"
#include "tests/fixtures/ImageFiles.h"

using namespace cubestrip;

namespace {

// Leaves the test where it found it.
class WorkingDirectoryKeeper {
  public:
    WorkingDirectoryKeeper() : _saved(std::filesystem::current_path()) {}
    ~WorkingDirectoryKeeper() { std::filesystem::current_path(_saved); }
    WorkingDirectoryKeeper(const WorkingDirectoryKeeper &) = delete;
    WorkingDirectoryKeeper &operator=(const WorkingDirectoryKeeper &) = delete;

  private:
    std::filesystem::path _saved;
};

TEST(EnterProgramFolder, MovesBesideTheProgramAndTellsWhereItStarted)
{
    WorkingDirectoryKeeper keeper;
    TempDir dir;
    std::filesystem::current_path(dir.Path());

    const TString started = EnterProgramFolder();
    // The folder's name as the system gave it: UTF-16 on Windows, bytes elsewhere.
    const std::string startedName = SystemTextIsUtf16() ? Utf8FromUtf16(started) : BytesFromString(started);
    EXPECT_TRUE(std::filesystem::equivalent(Utf8Path(startedName), dir.Path())) << BytesFromString(started);
    EXPECT_FALSE(std::filesystem::equivalent(std::filesystem::current_path(), dir.Path()));
    // This test program is the program: its file sits in the new working directory.
    EXPECT_TRUE(FileExists("StartupTest") || FileExists("StartupTest.exe"))
        << std::filesystem::current_path().string();
}

} // namespace
