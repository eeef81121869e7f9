// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

// Installs this build tree into a fresh prefix, as a packager would, and checks
// what lands there: a program that converts a cross given by absolute path
// when started from elsewhere, and a manual page that man renders cleanly.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ConverterTestSupport.h"
#include "ProgramRunner.h"
#include "TestPlatform.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

// The install rules and the manual page are for POSIX systems; a Windows
// build has neither cmake's install step nor man to run here.
constexpr const char *kNotOnWindows = "installing and man pages are for POSIX systems, not the Windows build";

// A 24-bit BMP cross of edge 1: cell (c, r) is red 0x10 + 0x20c, green
// 0x40 + 0x30r, blue 0x99.
std::vector<uint8_t> TinyCross()
{
    return Bmp24(3, 4, [](int c, int r, uint8_t rgb[3]) {
        rgb[0] = uint8_t(0x10 + 0x20 * c);
        rgb[1] = uint8_t(0x40 + 0x30 * r);
        rgb[2] = 0x99;
    });
}

TEST(Install, InstalledTreeHoldsAWorkingProgramAndItsManPage)
{
    if (!PosixShellAvailable())
        GTEST_SKIP() << kNotOnWindows;
    TempDir prefix;
    // DESTDIR from the environment would move the whole tree elsewhere. The
    // library's files are another component, for developers.
    for (const char *component : {"program", "manual"}) {
        ProgramResult install = RunCommandLine("env -u DESTDIR " + ShellQuote(CS_CMAKE) + " --install " +
                                               ShellQuote(CS_BINARY_DIR) + " --component " + component +
                                               " --prefix " + ShellQuote(prefix.Path().string()));
        ASSERT_EQ(install.status, 0) << install.out << install.err;
    }

    // The program and its page, and no sample image or helper beside them;
    // in a shared build, the library the program runs on.
    std::set<std::string> installed{"bin/cubestrip", "share/man/man1/cubestrip.1"};
    if (CS_SHARED)
        for (const std::string &suffix : {std::string(".so.1"), std::string(".so.") + CS_VERSION})
            installed.insert(std::string(CS_INSTALL_LIBDIR) + "/libcubestrip" + suffix);
    EXPECT_EQ(FilesUnder(prefix.Path()), installed);
    const std::string program = prefix.File("bin/cubestrip");
    ASSERT_NE(fs::status(program).permissions() & fs::perms::owner_exec, fs::perms::none)
        << program << " is not executable";
    EXPECT_EQ(ReadFileBytes(prefix.File("share/man/man1/cubestrip.1")),
              ReadFileBytes(std::string(CS_SOURCE_DIR) + "/docs/cubestrip.1"));

    TempDir skies, elsewhere;
    const std::string input = skies.File("cube.bmp");
    WriteFileBytes(input, TinyCross());
    ProgramResult run = RunCommandLine("cd " + ShellQuote(elsewhere.Path().string()) + " && " +
                                       ShellQuote(program) + " " + ShellQuote(input));
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "Loading \"" + EchoedName(input) + "\"...\r\n");
    EXPECT_EQ(run.err, "");

    Picture strip = ReadPng(skies.File("cube_strip.png"));
    ASSERT_EQ(strip.width, 6);
    ASSERT_EQ(strip.height, 1);
    // Cells (2,1), (0,1), (1,3), (1,1), (1,0), (1,2), left to right.
    const std::vector<uint8_t> expected = {
        0x50, 0x70, 0x99, 0xFF, 0x10, 0x70, 0x99, 0xFF, 0x30, 0xD0, 0x99, 0xFF,
        0x30, 0x70, 0x99, 0xFF, 0x30, 0x40, 0x99, 0xFF, 0x30, 0xA0, 0x99, 0xFF,
    };
    EXPECT_EQ(strip.rgba, expected);
    EXPECT_EQ(FilesUnder(prefix.Path()).size(), installed.size()) << "the run wrote into the installed tree";
    EXPECT_TRUE(fs::is_empty(elsewhere.Path())) << "the run wrote into the working directory";
}

TEST(ManPage, RendersWithoutWarnings)
{
    if (!PosixShellAvailable())
        GTEST_SKIP() << kNotOnWindows;
    if (RunCommandLine("command -v man >/dev/null 2>&1").status != 0) {
        // scripts/setup.sh installs man-db and groff-base when run as root.
        if (IsSuperUser())
            FAIL() << "man is missing: install the Debian packages man-db and groff-base (scripts/setup.sh "
                      "does)";
        GTEST_SKIP()
            << "man is not installed (Debian packages man-db and groff-base); the page was not rendered";
    }
    const std::string page = std::string(CS_SOURCE_DIR) + "/docs/cubestrip.1";
    ProgramResult man = RunCommandLine("MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l " + ShellQuote(page));
    EXPECT_EQ(man.status, 0);
    EXPECT_EQ(man.err, "");
    for (const char *heading : {"NAME", "SYNOPSIS", "DESCRIPTION", "ARGUMENTS", "OUTPUT", "DIAGNOSTICS",
                                "EXIT STATUS", "FILES", "EXAMPLES"})
        EXPECT_NE(man.out.find(std::string("\n") + heading + "\n"), std::string::npos) << heading;
}

} // namespace
