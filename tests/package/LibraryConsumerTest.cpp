// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

// The library as a project of one's own uses it: examples/ copied outside the
// repository and built against this build's install (find_package and
// pkg-config), against a shared build's install, and with the library's
// sources as its part (add_subdirectory). Each build's program must write the
// strip the cubestrip program writes, byte for byte.

#include <gtest/gtest.h>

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

// Compiles a small strip-making program against the library in several ways and compares each
// strip it writes with a reference made by this build's own program. The suite set-up makes the
// cross, the reference bytes and one install a single time and keeps them in static members; the
// tests then read these and do their own building in a TempDir of their own. Most go through
// CmakeBuild and finish in ExpectTheProgramsStrip, while the pkg-config test calls the compiler
// directly. Where the suite cannot run, the set-up only records a reason, and SetUp turns it into
// a skip for each test.
std::string Commands(const ProgramResult &run) { return run.out + run.err; }

// GoogleTest makes a new fixture object for each test, so whatever the tests share has to be
// static. They treat the cross, the reference bytes and the install as read-only, which keeps them
// independent of the order they run in.
class LibraryConsumer : public testing::Test {
  protected:
    // Runs once, before the first test of the suite. The early returns leave _dir null and _skip
    // filled, and SetUp then keeps every test body from touching _dir.
    static void SetUpTestSuite()
    {
        if (!PosixShellAvailable()) {
            _skip = "the consumer builds run CMake and a compiler through a POSIX shell";
            return;
        }
        if (CS_SANITIZED) {
            _skip = "a sanitizer build's libraries need the sanitizer in every program that links them";
            return;
        }
        // Held by pointer so that the folder is made only once the suite is known to run, and
        // removed in TearDownTestSuite rather than when the process destroys its statics.
        _dir = new TempDir;
        // The cross and the program's strip of it, the yardstick of every build.
        WriteFileBytes(_dir->File("sky.bmp"), Bmp24(24, 32, [](int x, int y, uint8_t rgb[3]) {
                           // 24 by 32 pixels make a cross of 3 by 4 cells with an edge of 8. The
                           // largest values are 23 * 10 = 230, 31 * 7 = 217 and 31 for the
                           // exclusive or, so no channel wraps and a misplaced or turned face
                           // changes the bytes.
                           rgb[0] = uint8_t(x * 10);
                           rgb[1] = uint8_t(y * 7);
                           rgb[2] = uint8_t(x ^ y);
                       }));
        const ProgramResult run = RunProgram(CS_PROGRAM, {_dir->File("sky.bmp")});
        _expected = ReadFileBytes(_dir->File("sky_strip.png"));
        ASSERT_EQ(run.status, 0) << Commands(run);
        // This build's library, installed as a developer gets it: the static
        // library and the shared one beside it.
        for (const char *component : {"development", "library"}) {
            // A DESTDIR in the environment would be put in front of the prefix and the files would
            // land outside _dir. Both components go to one prefix, so the linker later finds the
            // two kinds of library in the same folder.
            const ProgramResult install = RunCommandLine(
                "env -u DESTDIR " + ShellQuote(CS_CMAKE) + " --install " + ShellQuote(CS_BINARY_DIR) +
                " --component " + component + " --prefix " + ShellQuote(_dir->File("static")));
            ASSERT_EQ(install.status, 0) << Commands(install);
        }
    }
    static void TearDownTestSuite()
    {
        // Deleting null is allowed, so a skipped suite needs no check here. The reset leaves no
        // dangling pointer if the suite is run again in the same process.
        delete _dir;
        _dir = nullptr;
    }
    void SetUp() override
    {
        // A skip or a fatal failure in SetUp keeps the test body from running.
        if (!_skip.empty())
            GTEST_SKIP() << _skip;
        // An empty reference would match an empty strip, so no test may start without bytes to
        // compare with.
        ASSERT_FALSE(_expected.empty());
    }

    // examples/ copied to a fresh folder outside the repository.
    static std::string CopyOfTheExample(const TempDir &where)
    {
        // The target does not exist yet, so the recursive copy creates it and puts the contents of
        // examples/ directly inside. Call this once for each TempDir: a second copy would meet
        // existing files, which fs::copy reports by throwing.
        const std::string source = where.File("source");
        fs::copy(Utf8Path(CS_SOURCE_DIR) / "examples", source, fs::copy_options::recursive);
        return source;
    }

    // Configures and builds a CMake project with this build's compilers.
    static ProgramResult CmakeBuild(const std::string &source, const std::string &build,
                                    const std::string &options)
    {
        // The options go into the shell command as they are, so callers must quote any path in
        // them. Using the same compilers keeps the consumer's C++ runtime and binary interface in
        // line with the library it links.
        std::string configure =
            ShellQuote(CS_CMAKE) + " -S " + ShellQuote(source) + " -B " + ShellQuote(build) +
            " -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=" + ShellQuote(CS_CXX_COMPILER) +
            " -DCMAKE_C_COMPILER=" + ShellQuote(CS_C_COMPILER) + " " + options;
        if (std::string(CS_COMPILER_LAUNCHER).size() > 0)
            configure += " -DCMAKE_CXX_COMPILER_LAUNCHER=" + ShellQuote(CS_COMPILER_LAUNCHER) +
                         " -DCMAKE_C_COMPILER_LAUNCHER=" + ShellQuote(CS_COMPILER_LAUNCHER);
        // The && stops after a failed configure, so the status and output returned belong to the
        // first step that failed.
        ProgramResult run = RunCommandLine(configure + " && " + ShellQuote(CS_CMAKE) + " --build " +
                                           ShellQuote(build) + " -j 2");
        return run;
    }

    // The consumer's strip of the cross, which must be the program's.
    static void ExpectTheProgramsStrip(const std::string &makeStrip)
    {
        // The strip goes beside the program that made it, for example build/make_strip writes
        // build/sky_strip.png, so it never overwrites the reference in _dir.
        const std::string strip = fs::path(makeStrip).parent_path().string() + "/sky_strip.png";
        const ProgramResult run = RunProgram(makeStrip, {_dir->File("sky.bmp"), strip});
        // A fatal assertion leaves only this helper. The calling test is marked as failed but
        // carries on with its next line.
        ASSERT_EQ(run.status, 0) << Commands(run);
        EXPECT_EQ(run.err, "");
        // Comparing inside EXPECT_TRUE keeps a failure message short; EXPECT_EQ would print the
        // contents of both vectors.
        EXPECT_TRUE(ReadFileBytes(strip) == _expected) << "the strips differ";
    }

    // Why the suite cannot run; empty when it can.
    static inline std::string _skip;
    // Owns the folder with the cross, its strip and the install under "static"; null before
    // set-up, after tear-down and in a skipped suite.
    static inline TempDir *_dir = nullptr;
    // The reference strip, kept in memory so that it does not depend on the file staying
    // unchanged.
    static inline std::vector<uint8_t> _expected;
};

TEST_F(LibraryConsumer, FindPackageGivesTheTargetsOfTheInstalledLibrary)
{
    TempDir work;
    const ProgramResult built = CmakeBuild(CopyOfTheExample(work), work.File("build"),
                                           "-DCMAKE_PREFIX_PATH=" + ShellQuote(_dir->File("static")));
    ASSERT_EQ(built.status, 0) << Commands(built);
    ExpectTheProgramsStrip(work.File("build/make_strip"));

    // Only the public headers are installed; the platform ones and the
    // libpng glue stay private.
    const std::set<std::string> files = FilesUnder(_dir->File("static"));
    EXPECT_TRUE(files.count("include/cubestrip/cubestrip.h"));
    EXPECT_TRUE(files.count("include/cubestrip/pixmap/Pixmap.h"));
    EXPECT_TRUE(files.count(std::string(CS_INSTALL_LIBDIR) + "/libcubestrip.a"));
    EXPECT_TRUE(
        files.count(std::string(CS_INSTALL_LIBDIR) + "/cmake/cubestrip/cubestripConfigVersion.cmake"));
    // The names are matched as substrings of the path, so a private folder or header is found at
    // any depth of the install.
    for (const std::string &file : files)
        for (const char *hidden :
             {"posix/", "windows/", "PngGlue", "PlatformFile", "SaveCalls", "Run.h", "ReaderLimits",
              "ReaderRows", "ProgramSupport", "LargeBlocks", "PixmapBlocks"})
            EXPECT_EQ(file.find(hidden), std::string::npos) << file;
}

TEST_F(LibraryConsumer, AVersionOfAnotherMajorIsNotTaken)
{
    TempDir work;
    const std::string source = CopyOfTheExample(work);
    std::string lists = ReadFileText(source + "/CMakeLists.txt");
    // Both strings are 26 characters long, so the rest of the line stays as it is. If the example
    // no longer holds the text, find gives npos and replace throws, so the test cannot pass on an
    // unedited file.
    lists.replace(lists.find("find_package(cubestrip 1.1"), 26, "find_package(cubestrip 2.0");
    WriteFileBytes(source + "/CMakeLists.txt", std::vector<uint8_t>(lists.begin(), lists.end()));
    const ProgramResult built =
        CmakeBuild(source, work.File("build"), "-DCMAKE_PREFIX_PATH=" + ShellQuote(_dir->File("static")));
    // A build can fail for many reasons. The installed version in the output shows that CMake
    // found this package and turned it down, so the number here has to follow the library's
    // version.
    EXPECT_NE(built.status, 0);
    EXPECT_NE(Commands(built).find("1.1.0"), std::string::npos) << Commands(built);
}

// -lcubestrip alone links (the shared library beside the static one);
// --static adds libpng, libjpeg and zlib for a static link.
TEST_F(LibraryConsumer, PkgConfigGivesOneLibraryToLink)
{
    if (std::string(CS_PKG_CONFIG).empty())
        GTEST_SKIP() << "pkg-config is not installed (scripts/setup.sh installs it)";
    const std::string pcDir = _dir->File("static/" + std::string(CS_INSTALL_LIBDIR) + "/pkgconfig");
    const std::string pkgConfig = "PKG_CONFIG_PATH=" + ShellQuote(pcDir) + " " + ShellQuote(CS_PKG_CONFIG);
    const ProgramResult libs = RunCommandLine(pkgConfig + " --libs-only-l cubestrip");
    ASSERT_EQ(libs.status, 0) << Commands(libs);
    // The match is exact, trailing space included, so a further -l flag from a dependency would
    // fail it.
    EXPECT_EQ(libs.out, "-lcubestrip \n");
    const ProgramResult staticLibs = RunCommandLine(pkgConfig + " --libs --static cubestrip");
    EXPECT_NE(staticLibs.out.find("-lpng"), std::string::npos) << staticLibs.out;
    EXPECT_NE(staticLibs.out.find("-lz"), std::string::npos) << staticLibs.out;
    EXPECT_NE(staticLibs.out.find("-ljpeg"), std::string::npos) << staticLibs.out;

    TempDir work;
    // pkg-config escapes spaces and bytes beyond ASCII in the folders it
    // names (the install may lie under such a TMPDIR) for a shell to read
    // back: eval takes them as words.
    const std::string libdir = _dir->File("static/" + std::string(CS_INSTALL_LIBDIR));
    // The && after the assignment stops the command if pkg-config fails. The libraries stand after
    // the source file because the linker resolves symbols from left to right, and the rpath lets
    // the program find the shared library in a folder the loader does not search by itself.
    const ProgramResult built =
        RunCommandLine("flags=$(" + pkgConfig + " --cflags --libs cubestrip) && eval \"set -- $flags\" && " +
                       ShellQuote(CS_CXX_COMPILER) + " -std=c++20 -o " + ShellQuote(work.File("make_strip")) +
                       " " + ShellQuote(std::string(CS_SOURCE_DIR) + "/examples/MakeStrip.cpp") +
                       " \"$@\" -Wl,-rpath," + ShellQuote(libdir));
    ASSERT_EQ(built.status, 0) << Commands(built);
    // With libcubestrip.a in the same folder, a program that runs does not show which library was
    // linked. The NEEDED entry does: it is there only if the linker took the shared one.
    const ProgramResult needed = RunCommandLine("objdump -p " + ShellQuote(work.File("make_strip")));
    EXPECT_NE(needed.out.find("NEEDED               libcubestrip.so.1"), std::string::npos) << needed.out;
    ExpectTheProgramsStrip(work.File("make_strip"));
}

TEST_F(LibraryConsumer, ASharedBuildInstallsLibrariesWithASonameAndOnlyTheApiExported)
{
    TempDir work;
    // Builds the whole project a second time, in its own folder. The prefix is fixed at configure
    // time, so the install below names none, and without a component it installs the program too,
    // which is run further down.
    const ProgramResult library =
        CmakeBuild(CS_SOURCE_DIR, work.File("library"),
                   "-DBUILD_SHARED_LIBS=ON -DCUBESTRIP_TESTS=OFF -DCMAKE_INSTALL_PREFIX=" +
                       ShellQuote(work.File("prefix")));
    ASSERT_EQ(library.status, 0) << Commands(library);
    const ProgramResult install = RunCommandLine("env -u DESTDIR " + ShellQuote(CS_CMAKE) + " --install " +
                                                 ShellQuote(work.File("library")));
    ASSERT_EQ(install.status, 0) << Commands(install);

    const std::string shared = work.File("prefix/" + std::string(CS_INSTALL_LIBDIR) + "/libcubestrip.so.1");
    ASSERT_TRUE(fs::exists(shared));
    const ProgramResult dynamic = RunCommandLine("objdump -p " + ShellQuote(shared));
    EXPECT_NE(dynamic.out.find("SONAME               libcubestrip.so.1"), std::string::npos) << dynamic.out;
    // The readers' inner steps are hidden; the API is not.
    const ProgramResult symbols = RunCommandLine("nm -DC --defined-only " + ShellQuote(shared));
    EXPECT_NE(symbols.out.find("cubestrip::LoadPixmap(cubestrip::TSource const&)"), std::string::npos);
    // An empty listing would pass this check, but the one above would then fail, as it needs a
    // symbol to be present.
    EXPECT_EQ(symbols.out.find("ReadHeaderStep"), std::string::npos);

    // The installed program runs on its installed libraries.
    const ProgramResult run = RunProgram(work.File("prefix/bin/cubestrip"), {_dir->File("sky.bmp")});
    EXPECT_EQ(run.status, 0) << Commands(run);
    EXPECT_TRUE(ReadFileBytes(_dir->File("sky_strip.png")) == _expected);

    const ProgramResult built = CmakeBuild(CopyOfTheExample(work), work.File("build"),
                                           "-DCMAKE_PREFIX_PATH=" + ShellQuote(work.File("prefix")));
    ASSERT_EQ(built.status, 0) << Commands(built);
    ExpectTheProgramsStrip(work.File("build/make_strip"));
}

// As a part of another project the library brings no tests (GoogleTest is
// hidden here), and the host's install and package hold only the host's files.
TEST_F(LibraryConsumer, AsAPartOfAnotherProjectItLeavesItsInstallAndPackageAlone)
{
    TempDir work;
    const ProgramResult built = CmakeBuild(CopyOfTheExample(work), work.File("build"),
                                           "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCUBESTRIP_SOURCE_DIR=" +
                                               ShellQuote(CS_SOURCE_DIR));
    ASSERT_EQ(built.status, 0) << Commands(built);
    ExpectTheProgramsStrip(work.File("build/make_strip"));

    const ProgramResult install =
        RunCommandLine("env -u DESTDIR " + ShellQuote(CS_CMAKE) + " --install " +
                       ShellQuote(work.File("build")) + " --prefix " + ShellQuote(work.File("prefix")));
    ASSERT_EQ(install.status, 0) << Commands(install);
    // Comparing whole sets means that a single header, library or program brought in by the
    // library's own install rules fails the test.
    EXPECT_EQ(FilesUnder(work.File("prefix")), std::set<std::string>{"bin/make_strip"});

    const ProgramResult packed =
        RunCommandLine("cd " + ShellQuote(work.File("build")) + " && " + ShellQuote(CS_CPACK) + " -G TGZ");
    ASSERT_EQ(packed.status, 0) << Commands(packed);
    std::set<std::string> packages;
    // The loop does not enter subfolders, so cpack's working folders are not searched. The
    // extension of a name ending in .tar.gz is just ".gz".
    for (const auto &entry : fs::directory_iterator(work.File("build")))
        if (entry.path().extension() == ".gz")
            packages.insert(entry.path().filename().string());
    ASSERT_EQ(packages.size(), 1u) << Commands(packed);
    EXPECT_EQ(packages.begin()->rfind("make_strip-1.0-", 0), 0u) << *packages.begin();
    // The grep drops the folder entries, which tar lists with a slash at the end.
    const ProgramResult listing =
        RunCommandLine("tar -tzf " + ShellQuote(work.File("build/" + *packages.begin())) + " | grep -v '/$'");
    EXPECT_NE(listing.out.find("/bin/make_strip\n"), std::string::npos) << listing.out;
    EXPECT_EQ(listing.out.find("cubestrip"), std::string::npos) << listing.out;
}

// cubestrip_add_strips in a game's build: one rule a strip, made again
// only when its input changes, each strip the program's own.
TEST_F(LibraryConsumer, AddStripsMakesStripsDuringTheBuildWithTheInstalledProgram)
{
    TempDir work;
    // The "program" component is needed besides the library's, because the rules of this build run
    // the installed program.
    for (const char *component : {"development", "library", "program"}) {
        const ProgramResult install = RunCommandLine(
            "env -u DESTDIR " + ShellQuote(CS_CMAKE) + " --install " + ShellQuote(CS_BINARY_DIR) +
            " --component " + component + " --prefix " + ShellQuote(work.File("prefix")));
        ASSERT_EQ(install.status, 0) << Commands(install);
    }
    const std::string source = work.File("source");
    fs::create_directories(Utf8Path(source) / "skies");
    const std::string lists = "cmake_minimum_required(VERSION 3.20)\n"
                              "project(game C)\n"
                              "find_package(cubestrip 1 REQUIRED)\n"
                              "cubestrip_add_strips(TARGET skies INPUTS skies/day.bmp skies/dusk.tga\n"
                              "                     OUTPUT_DIRECTORY strips FACTOR 2 FILTER box)\n";
    WriteFileBytes(source + "/CMakeLists.txt", std::vector<uint8_t>(lists.begin(), lists.end()));
    // The wider crosses exceed a byte, for example 31 * 9 = 279 is stored as 23. This does no
    // harm, as both strips compared come from the same input.
    const auto colour = [](int x, int y, uint8_t rgb[3]) {
        rgb[0] = uint8_t(x * 9);
        rgb[1] = uint8_t(y * 5);
        rgb[2] = uint8_t(x + y);
    };
    WriteFileBytes(source + "/skies/day.bmp", Bmp24(24, 32, colour));
    // 32 by 24 is a cross of 4 by 3 cells, against 3 by 4 for the BMP, so the two inputs cover
    // both orientations with the same edge of 8.
    WriteFileBytes(source + "/skies/dusk.tga", Tga32(32, 24, colour));

    const std::string build = work.File("build");
    const ProgramResult built =
        CmakeBuild(source, build, "-DCMAKE_PREFIX_PATH=" + ShellQuote(work.File("prefix")));
    ASSERT_EQ(built.status, 0) << Commands(built);
    for (const char *stem : {"day", "dusk"}) {
        // The second letter tells the two stems apart: 'a' in "day" gives .bmp, 'u' in "dusk"
        // gives .tga.
        const std::string input = source + "/skies/" + stem + (stem[1] == 'a' ? ".bmp" : ".tga");
        const std::string expected = work.File(std::string(stem) + ".png");
        // These options must match the FACTOR and FILTER written into the CMakeLists.txt above, or
        // the bytes would differ.
        const ProgramResult run =
            RunProgram(CS_PROGRAM, {"-f", "2", "--filter", "box", "-o", expected, input});
        ASSERT_EQ(run.status, 0) << Commands(run);
        EXPECT_TRUE(ReadFileBytes(build + "/strips/" + stem + "_strip.png") == ReadFileBytes(expected))
            << stem;
    }

    // A changed input makes its strip again, and only its strip.
    WriteFileBytes(source + "/skies/day.bmp", Bmp24(48, 64, colour));
    // Only the build step is repeated, without a new configure, so the strip names in its output
    // come from the rules that ran.
    const ProgramResult again = RunCommandLine(ShellQuote(CS_CMAKE) + " --build " + ShellQuote(build));
    ASSERT_EQ(again.status, 0) << Commands(again);
    EXPECT_NE(again.out.find("day_strip.png"), std::string::npos) << again.out;
    EXPECT_EQ(again.out.find("dusk_strip.png"), std::string::npos) << again.out;
    // The new cross is 48 wide, so its edge is 48 / 3 = 16. Six faces make 96, and the factor of 2
    // halves that to 48, where the strip of the old input was 24 wide.
    EXPECT_EQ(ReadPng(build + "/strips/day_strip.png").width, 48 / 3 * 6 / 2);
}

} // namespace
