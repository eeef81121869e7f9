// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

// Builds the Debian package of this build tree with cpack, as a packager
// would, then looks inside it, runs the program it holds and lets lintian and
// hardening-check judge it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ConverterTestSupport.h"
#include "ProgramRunner.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Makes the Debian packages once and then questions them through the text that the Debian tools
// print. The suite set-up either records why it cannot run or runs cpack into a temporary folder
// and works out the paths of three packages, which the tests share and only read. Tests that need
// the files themselves unpack a package into a folder of their own, so nothing is installed on the
// system. Tools that only some tests need are looked for in those tests, which are skipped without
// them.
bool HaveCommand(const std::string &name)
{
    return RunCommandLine("command -v " + ShellQuote(name)).status == 0;
}

// Removes line ends from the end only, so a field of several lines keeps its inner ones. Without
// this, the newline after an architecture such as "amd64" would end up in the package file names.
std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// The state is static because running cpack for each test would repeat the same slow work; a
// fixture object lives for one test only.
class Package : public testing::Test {
  protected:
    // A failure of cpack is not asserted here. Its output is kept, and SetUp shows it when the
    // program's package is not there.
    static void SetUpTestSuite()
    {
        if (CS_SHARED) {
            _skip = "the Debian packages are made from the default build, with static libraries";
            return;
        }
        if (!fs::exists(Utf8Path(CS_BINARY_DIR) / "CPackConfig.cmake")) {
            _skip = "this build has no Debian packaging (not Linux)";
            return;
        }
        // These tools are needed by the whole suite: dpkg-deb writes and reads the packages,
        // dpkg-shlibdeps works out the libraries a binary depends on, and dpkg names the
        // architecture.
        for (const char *tool : {"dpkg-deb", "dpkg-shlibdeps", "dpkg"})
            if (!HaveCommand(tool)) {
                _skip = std::string(tool) + " is not installed (Debian's dpkg-dev)";
                return;
            }
        _dir = new TempDir;
        // The -B option sends the packages to the temporary folder, so a package left in the build
        // tree by an earlier run cannot be taken for this one.
        ProgramResult built = RunCommandLine(ShellQuote(CS_CPACK) + " -G DEB --config " +
                                             ShellQuote(std::string(CS_BINARY_DIR) + "/CPackConfig.cmake") +
                                             " -B " + ShellQuote(_dir->Path().string()));
        _cpackOutput = built.out + built.err;
        // The paths follow Debian's name_version_architecture.deb form, for example cubestrip_,
        // the version, then _amd64.deb. They are computed, not searched for, so a package under
        // another name counts as missing.
        const std::string arch = Trimmed(RunCommandLine("dpkg --print-architecture").out);
        _deb = _dir->File(std::string("cubestrip_") + CS_VERSION + "_" + arch + ".deb");
        _devDeb = _dir->File(std::string("libcubestrip-dev_") + CS_VERSION + "_" + arch + ".deb");
        _libDeb = _dir->File(std::string("libcubestrip1_") + CS_VERSION + "_" + arch + ".deb");
    }
    static void TearDownTestSuite()
    {
        delete _dir;
        _dir = nullptr;
    }

    void SetUp() override
    {
        if (!_skip.empty())
            GTEST_SKIP() << _skip;
        // Only the program's package is checked for every test. The test of the library's packages
        // checks its own two files before it reads them.
        ASSERT_TRUE(FileExists(_deb)) << "no " << _deb << " from cpack:\n" << _cpackOutput;
    }

    // The default argument is evaluated at each call, so it sees the path that the set-up stored.
    // Asked for one field, dpkg-deb prints its value without the name; a missing field gives an
    // empty string, which then fails the caller's comparison.
    static std::string Field(const std::string &name, const std::string &deb = _deb)
    {
        return Trimmed(RunCommandLine("dpkg-deb -f " + ShellQuote(deb) + " " + name).out);
    }

    // The files a package holds, folders aside.
    static std::set<std::string> Files(const std::string &deb)
    {
        ProgramResult listing = RunCommandLine("dpkg-deb -c " + ShellQuote(deb));
        EXPECT_EQ(listing.status, 0) << listing.err;
        std::set<std::string> files;
        std::istringstream lines(listing.out);
        for (std::string line; std::getline(lines, line);) {
            // "... ./usr/lib/libx.so.1 -> libx.so.1.0" names the link.
            line = line.substr(0, line.find(" -> "));
            // The listing looks like that of tar -tv: the first letter is 'd' for a folder, and
            // the name is the last word. A line without an arrow stays whole, because find gives
            // npos. A name with a space in it would be cut to its last part.
            if (!line.empty() && line[0] != 'd')
                files.insert(line.substr(line.rfind(' ') + 1));
        }
        return files;
    }

    // Why the suite cannot run; empty when it can.
    static inline std::string _skip;
    static inline TempDir *_dir = nullptr;
    static inline std::string _deb;
    static inline std::string _devDeb;
    static inline std::string _libDeb;
    // What cpack printed, kept for the messages about a missing package.
    static inline std::string _cpackOutput;
};

TEST_F(Package, HoldsTheProgramItsManualAndTheDebianFiles)
{
    // Whole sets are compared, so an extra file fails as well as a missing one. The names begin
    // with "./" as they do in the package's archive.
    EXPECT_EQ(Files(_deb),
              (std::set<std::string>{"./usr/bin/cubestrip", "./usr/share/man/man1/cubestrip.1.gz",
                                     "./usr/share/doc/cubestrip/copyright",
                                     "./usr/share/doc/cubestrip/changelog.gz"}));

    EXPECT_EQ(Field("Package"), "cubestrip");
    EXPECT_EQ(Field("Version"), CS_VERSION);
    EXPECT_EQ(Field("Section"), "graphics");
    EXPECT_NE(Field("Maintainer").find('@'), std::string::npos);
    // The newline in the expected text pins the end of the short description and also requires a
    // longer one to follow it.
    EXPECT_EQ(Field("Description").rfind("turn a cube-map cross into a strip of six faces\n", 0), 0u);
    // Computed from the binary: the C library and the libraries it links.
    const std::string depends = Field("Depends");
    // Only part of the field has to match, so version conditions and a longer package name, such
    // as one with a suffix after libpng16-16, are accepted.
    for (const char *library : {"libc6", "libpng16-16", "libjpeg62-turbo", "zlib1g", "libstdc++6"})
        EXPECT_NE(depends.find(library), std::string::npos) << library << " missing from: " << depends;
}

// The library's packages: the -dev one holds its headers, the static library,
// the link to the shared one and the files CMake and pkg-config read; the
// shared library is a package of its own. Debian's own files in both;
// nothing of the program.
TEST_F(Package, TheLibraryPackageHoldsWhatADeveloperBuildsWith)
{
    ASSERT_TRUE(FileExists(_devDeb)) << "no " << _devDeb << " from cpack:\n" << _cpackOutput;
    const std::set<std::string> files = Files(_devDeb);
    const std::string lib = std::string("./usr/") + CS_INSTALL_LIBDIR + "/";
    // These files must be present, but others may be too, since the package holds more headers
    // than are listed here.
    for (const std::string &file :
         {std::string("./usr/include/cubestrip/cubestrip.h"),
          std::string("./usr/include/cubestrip/codecs/PngWriter.h"),
          std::string("./usr/include/cubestrip/runtime/CubestripExport.h"), lib + "libcubestrip.a",
          lib + "libcubestrip.so", lib + "cmake/cubestrip/cubestripConfig.cmake",
          lib + "cmake/cubestrip/cubestripConfigVersion.cmake", lib + "pkgconfig/cubestrip.pc",
          std::string("./usr/share/doc/libcubestrip-dev/copyright"),
          std::string("./usr/share/doc/libcubestrip-dev/changelog.gz")})
        EXPECT_EQ(files.count(file), 1u) << file;
    for (const std::string &file : files)
        EXPECT_EQ(file.find("bin/"), std::string::npos) << file;

    EXPECT_EQ(Field("Package", _devDeb), "libcubestrip-dev");
    EXPECT_EQ(Field("Version", _devDeb), CS_VERSION);
    EXPECT_EQ(Field("Section", _devDeb), "libdevel");
    // Its CMake package and .pc file ask for libpng, libjpeg and zlib.
    const std::string depends = Field("Depends", _devDeb);
    // The dependency on the shared library asks for exactly the same version, because the
    // libcubestrip.so link in this package points to a file in the other one.
    for (const std::string &package :
         {std::string("libcubestrip1 (= ") + CS_VERSION + ")", std::string("libpng-dev"),
          std::string("libjpeg62-turbo-dev"), std::string("zlib1g-dev")})
        EXPECT_NE(depends.find(package), std::string::npos) << package << " missing from: " << depends;
    // Private headers stay out.
    for (const char *file : {"codecs/ReaderLimits.h", "codecs/PngGlue.h", "runtime/ProgramSupport.h"})
        EXPECT_EQ(files.count(std::string("./usr/include/cubestrip/") + file), 0u) << file;

    ASSERT_TRUE(FileExists(_libDeb)) << "no " << _libDeb << " from cpack:\n" << _cpackOutput;
    // The shared library's package holds the versioned file and its .so.1 link, which programs
    // need to run. The plain .so link is only for building and stays in the -dev package.
    EXPECT_EQ(Files(_libDeb),
              (std::set<std::string>{lib + "libcubestrip.so.1", lib + "libcubestrip.so." + CS_VERSION,
                                     "./usr/share/doc/libcubestrip1/copyright",
                                     "./usr/share/doc/libcubestrip1/changelog.gz",
                                     "./usr/share/lintian/overrides/libcubestrip1"}));
    EXPECT_EQ(Field("Package", _libDeb), "libcubestrip1");
    EXPECT_EQ(Field("Section", _libDeb), "libs");
}

TEST_F(Package, UnpackedProgramConvertsACrossAndReadsItsManual)
{
    TempDir root, work;
    // Extracting with -x unpacks the files without running any package scripts or registering the
    // package, so it works without special rights.
    ProgramResult unpacked =
        RunCommandLine("dpkg-deb -x " + ShellQuote(_deb) + " " + ShellQuote(root.Path().string()));
    ASSERT_EQ(unpacked.status, 0) << unpacked.err;
    const std::string program = root.File("usr/bin/cubestrip");

    // 6 by 8 pixels make 3 by 4 cells with an edge of 2. The largest values, 40 * 5 = 200 and 30 *
    // 7 = 210, fit in a byte.
    WriteFileBytes(work.File("sky.bmp"), Bmp24(6, 8, [](int x, int y, uint8_t rgb[3]) {
                       rgb[0] = uint8_t(40 * x);
                       rgb[1] = uint8_t(30 * y);
                       rgb[2] = 7;
                   }));
    ProgramResult run = RunProgram(program, {work.File("sky.bmp")}, ProgramRun());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "Loading \"" + EchoedName(work.File("sky.bmp")) + "\"...\r\n");
    Picture strip = ReadPng(work.File("sky_strip.png"));
    // Six faces with an edge of 2 stand side by side: 6 * 2 = 12 wide and 2 high.
    ASSERT_EQ(strip.width, 12);
    ASSERT_EQ(strip.height, 2);
    // Face 4, the top cell (1, 0), stands unturned at x = 8: its pixel (0, 1)
    // is pixel (2, 1) of the cross.
    const uint8_t *p = strip.At(8, 1);
    // Pixel (2, 1) of the cross has red 40 * 2 = 80, green 30 * 1 = 30 and blue 7. A 24-bit BMP
    // holds no alpha, so the strip's pixel is opaque.
    EXPECT_EQ(p[0], 80);
    EXPECT_EQ(p[1], 30);
    EXPECT_EQ(p[2], 7);
    EXPECT_EQ(p[3], 255);

    ProgramResult version = RunProgram(program, {"--version"}, ProgramRun());
    EXPECT_EQ(version.out.rfind(std::string("cubestrip ") + CS_VERSION + " (", 0), 0u) << version.out;

    // The grep prints the first line that is not a roff comment, so the page may open with licence
    // lines but its title must come before any other request or text.
    ProgramResult manual =
        RunCommandLine("gzip -dc " + ShellQuote(root.File("usr/share/man/man1/cubestrip.1.gz")) +
                       " | grep -m 1 -v '^\\.\\\\\"'");
    EXPECT_EQ(manual.out.rfind(".TH CUBESTRIP 1", 0), 0u) << manual.out;
}

// Both packages, the program's and the library's.
TEST_F(Package, LintianFindsNoErrorOrWarning)
{
    if (!HaveCommand("lintian"))
        GTEST_SKIP() << "lintian is not installed";
    ProgramResult verdict =
        RunCommandLine("lintian " + ShellQuote(_deb) + " " + ShellQuote(_devDeb) + " " + ShellQuote(_libDeb));
    std::istringstream lines(verdict.out);
    // Checking line by line puts each offending tag in its own failure message; the exit status
    // afterwards also catches a run that failed without printing such a line.
    for (std::string line; std::getline(lines, line);) {
        EXPECT_NE(line.rfind("E: ", 0), 0u) << line;
        EXPECT_NE(line.rfind("W: ", 0), 0u) << line;
    }
    EXPECT_EQ(verdict.status, 0) << verdict.out << verdict.err;
}

// What Debian asks of every package it builds: lintian's informational tags
// about hardening, sections a program does not need, and the copyright file.
TEST_F(Package, LintianFindsNoHardeningSectionOrCopyrightTag)
{
    if (CS_SANITIZED)
        GTEST_SKIP() << "a sanitizer build is not hardened the way a release is";
    if (!HaveCommand("lintian"))
        GTEST_SKIP() << "lintian is not installed";
    // The -I option adds the informational tags, and a display limit of 0 means no limit, so
    // repeated tags are not cut from the output.
    ProgramResult verdict = RunCommandLine("lintian -I --tag-display-limit 0 " + ShellQuote(_deb));
    ASSERT_EQ(verdict.status, 0) << verdict.out << verdict.err;
    std::istringstream lines(verdict.out);
    for (std::string line; std::getline(lines, line);) {
        // "I: cubestrip: TAG [where]"
        const size_t colon = line.find(": ", line.find(": ") + 2);
        // In "I: cubestrip: TAG" the second ": " is at 12, so the tag starts at 14 and runs to the
        // next space or the end of the line. A line without a second ": " is read from its
        // beginning.
        const size_t start = colon == std::string::npos ? 0 : colon + 2;
        const std::string tag = line.substr(start, line.find(' ', start) - start);
        for (const char *unwanted : {"hardening-", "binary-has-unneeded-section", "copyright"})
            EXPECT_EQ(tag.find(unwanted), std::string::npos) << line;
    }
}

TEST_F(Package, HardeningCheckFindsEveryProtection)
{
    if (CS_SANITIZED)
        GTEST_SKIP() << "a sanitizer build is not hardened the way a release is";
    if (!HaveCommand("hardening-check"))
        GTEST_SKIP() << "hardening-check is not installed (Debian's devscripts)";
    TempDir root;
    ProgramResult unpacked =
        RunCommandLine("dpkg-deb -x " + ShellQuote(_deb) + " " + ShellQuote(root.Path().string()));
    ASSERT_EQ(unpacked.status, 0) << unpacked.err;
    // The exit status is not asserted, because the verdict on each protection is read from the
    // output below and gives a more exact message.
    ProgramResult check = RunCommandLine("hardening-check " + ShellQuote(root.File("usr/bin/cubestrip")));
    // " Stack protected: yes", one line a protection.
    std::map<std::string, std::string> verdicts;
    std::istringstream lines(check.out);
    for (std::string line; std::getline(lines, line);) {
        const size_t colon = line.find(": ");
        // Verdict lines start with a space, unlike the line that names the file. In " Stack
        // protected: yes" the colon is at 16, so the key is the 15 characters from 1 and the
        // verdict starts at 18.
        if (!line.empty() && line[0] == ' ' && colon != std::string::npos)
            verdicts[line.substr(1, colon - 1)] = line.substr(colon + 2);
    }
    for (const char *protection :
         {"Position Independent Executable", "Stack protected", "Fortify Source functions",
          "Read-only relocations", "Immediate binding"}) {
        // This has to come before the lookup below: operator[] would add an empty verdict for a
        // missing name and hide that the line was not printed.
        ASSERT_EQ(verdicts.count(protection), 1u) << protection << " missing from:\n" << check.out;
        // Only the start has to be "yes", so a remark after it is accepted.
        EXPECT_EQ(verdicts[protection].rfind("yes", 0), 0u) << protection << ": " << verdicts[protection];
    }
}

} // namespace
