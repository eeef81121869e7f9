// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

// Runs the real program, copied into a temporary folder and started from
// another working directory, as a user or a build script would.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "ConverterTestSupport.h"
#include "ProgramRunner.h"
#include "TestPlatform.h"
#include "TestSupport.h"
#include "tests/fixtures/ImageFiles.h"

namespace fs = std::filesystem;

namespace {

using Result = ProgramResult;

// Pixel (x, y) of the test crosses: every cell, and every position in it,
// gets its own colour.
void TestColour(int x, int y, uint8_t rgb[3])
{
    // The cast keeps the low eight bits, so values wrap: x = 95 gives 668, stored as 156. Since 7
    // and 5 are odd, red differs for any 256 neighbouring columns and green for any 256
    // neighbouring rows. Crosses of up to 256 x 256 pixels therefore repeat no colour; larger ones
    // do.
    rgb[0] = uint8_t(x * 7 + 3);
    rgb[1] = uint8_t(y * 5 + 11);
    rgb[2] = uint8_t((x ^ y) * 3);
}

// The leading :: is needed: this two-parameter function hides the global helper of the same name,
// so an unqualified call with three arguments would not compile.
std::vector<uint8_t> Bmp24(int width, int height) { return ::Bmp24(width, height, TestColour); }

std::vector<uint8_t> Tga32(int width, int height) { return ::Tga32(width, height, TestColour); }

void WritePngRgb(const std::string &path, int width, int height)
{
    const std::vector<uint8_t> file = PngRgb(width, height, TestColour);
    // ASSERT returns from this helper only, and only because it returns void. The calling test
    // carries on, so an encoding failure shows up here first and again where the file is used.
    ASSERT_FALSE(file.empty());
    WriteFileBytes(path, file);
}

// Fixture that keeps two folders apart: _home holds the copied program and the files a test puts
// beside it, _elsewhere is the working directory of its runs. A relative name that the program
// looked up in the wrong one of the two would therefore be noticed. Tests write inputs through
// Home(), start the program through Run() and compare strips with ExpectStripOfTestCross().
class EndToEnd : public testing::Test {
  protected:
    // A derived fixture that overrides SetUp must call this one, or _program stays empty and there
    // is nothing to start.
    void SetUp() override { _program = CopyProgram(_home.Path()); }

    std::string Home(const std::string &name) const { return _home.File(name); }

    // Counts everything in the program's folder. Tests compare it with ProgramFiles() plus the
    // files they expect, which exposes a temporary file the program left behind under any name.
    size_t HomeFiles() const { return FolderEntries(_home.Path()).size(); }
    // The program's copy and the libraries it starts with.
    static size_t ProgramFiles() { return 1 + ProgramLibraries().size(); }

    // Starts the copied program from another working directory.
    Result Run(const std::vector<std::string> &args, ProgramRun how = {})
    {
        // The options are taken by value, so a caller can reuse its ProgramRun for several runs. A
        // working directory the caller has set is replaced here.
        how.workingDirectory = _elsewhere.Path().string();
        return RunProgram(_program, args, how);
    }

    void ExpectStripOfTestCross(const fs::path &png, int edge, bool alpha200)
    {
        // The strip holds six square faces side by side, so edge 4 means 24 x 4 pixels. Colours
        // are compared exactly with the source cross, which fits only a strip made with factor 1;
        // a rescaled one can only be checked for its size.
        Picture strip = ReadPng(png);
        // The size is asserted before any pixel is read, because the loops below index the picture
        // by the expected size and not by its real one.
        ASSERT_EQ(strip.width, edge * 6) << png.string();
        ASSERT_EQ(strip.height, edge);
        for (int i = 0; i < 6; ++i)
            for (int y = 0; y < edge; ++y)
                for (int x = 0; x < edge; ++x) {
                    int sx, sy;
                    // Maps position (x, y) of face i back to the pixel of the cross it was taken
                    // from, so the expected colour can be computed without reading the input
                    // again.
                    FaceSource(i, edge, x, y, sx, sy);
                    uint8_t rgb[3];
                    TestColour(sx, sy, rgb);
                    // Face i starts at column i * edge: with edge 4, pixel 1 of face 2 is in
                    // column 9 of the strip.
                    const uint8_t *p = strip.At(i * edge + x, y);
                    ASSERT_EQ(p[0], rgb[0]) << "face " << i << " " << x << "," << y;
                    ASSERT_EQ(p[1], rgb[1]) << "face " << i << " " << x << "," << y;
                    ASSERT_EQ(p[2], rgb[2]) << "face " << i << " " << x << "," << y;
                    // Only the 32-bit TGA cross carries its own alpha, 200 throughout; inputs
                    // without alpha must come out opaque.
                    ASSERT_EQ(p[3], alpha200 ? 200 : 255);
                }
    }

    TempDir _home;
    TempDir _elsewhere;
    std::string _program;
};

TEST_F(EndToEnd, NoArgumentsConvertsTheBundledSampleInTheProgramFolder)
{
    // The sample gets the name the program falls back on when it is given no argument, and lies
    // beside the program, not in the working directory.
    fs::copy_file(Utf8Path(CS_SAMPLE), Home("Atmosphere.bmp"));
    Result r = Run({});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Loading \"Atmosphere.bmp\"...\r\n");
    EXPECT_EQ(r.err, "");
    Picture strip = ReadPng(Home("Atmosphere_strip.png"));
    // Six faces with an edge of 256 make a strip of 1536 x 256 pixels.
    EXPECT_EQ(strip.width, 6 * 256);
    EXPECT_EQ(strip.height, 256);
    // The strip belongs beside its input. Written relative to the working directory, it would turn
    // up here instead.
    EXPECT_FALSE(FileExists(_elsewhere.File("Atmosphere_strip.png")));
}

TEST_F(EndToEnd, ConvertsCrossesOfEveryInputKind)
{
    // 12 x 16 pixels is a 3:4 cross with a face edge of 12 / 3 = 16 / 4 = 4, which is the edge
    // passed to the strip check below.
    WriteFileBytes(Home("bmp.bmp"), Bmp24(12, 16));
    WriteFileBytes(Home("tga.tga"), Tga32(12, 16));
    WritePngRgb(Home("png.png"), 12, 16);
    // Content decides, not the name.
    WriteFileBytes(Home("misnamed.png"), Bmp24(12, 16));
    for (std::string name : {"bmp", "tga", "png", "misnamed"}) {
        // Three of the names double as their own extension, so "tga" becomes "tga.tga"; "misnamed"
        // gets .png although it holds BMP data.
        std::string input = Home(name + (name == "misnamed" ? ".png" : "." + name));
        Result r = Run({input});
        EXPECT_EQ(r.status, 0) << name << r.out << r.err;
        EXPECT_EQ(r.out, "Loading \"" + EchoedName(input) + "\"...\r\n");
        ExpectStripOfTestCross(Home(name + "_strip.png"), 4, name == "tga");
    }
}

TEST_F(EndToEnd, FactorTextsAndTheirMessages)
{
    // The face edge is 32, so the strip is 192 / factor pixels wide, and all six accepted factors,
    // up to 32, leave at least one pixel per face.
    WriteFileBytes(Home("sky.bmp"), Bmp24(96, 128));
    // The factor is the number a text starts with: "2x" reads as 2 and "4.5" as 4. "$" marks
    // hexadecimal, so "$10" is 16 and "$11" is 17, which is refused; "%" marks binary, so "%100"
    // is 4. "08" is decimal 8, not octal. 4294967298 is 2^32 + 2 and wraps to 2, hence the width
    // of 96.
    struct Case {
        std::string factor;
        int width; // 0: refused
        std::string refusal;
    } cases[] = {
        {"2x", 96, ""},  {"4.5", 48, ""},  {" 8", 24, ""},  {"+16", 12, ""},
        {"$10", 12, ""}, {"%100", 48, ""}, {"08", 24, ""},  {"4294967298", 96, ""},
        {"1", 192, ""},  {"32", 6, ""},    {"-2", 0, "-2"}, {"abc", 0, "0"},
        {"", 0, "0"},    {"$11", 0, "17"}, {"3", 0, "3"},   {"64", 0, "64"},
    };
    for (const Case &c : cases) {
        // The strip of the previous case has to go first. Otherwise a refused factor would appear
        // to have written a file, and an accepted one could be measured by an old strip.
        fs::remove(Home("sky_strip.png"));
        // The third argument must change neither the status nor standard output.
        Result r = Run({"sky.bmp", c.factor, "ignored"});
        if (c.width == 0) {
            EXPECT_EQ(r.status, 1) << c.factor;
            // The refusal is the whole output, without a loading line before it: the factor is
            // judged before the image is opened.
            EXPECT_EQ(r.out, "Invalid rescale factor " + c.refusal + "\r\n") << c.factor;
            EXPECT_FALSE(FileExists(Home("sky_strip.png")));
            continue;
        }
        EXPECT_EQ(r.status, 0) << c.factor;
        EXPECT_EQ(r.out, "Loading \"sky.bmp\"...\r\n") << c.factor;
        Picture strip = ReadPng(Home("sky_strip.png"));
        EXPECT_EQ(strip.width, c.width) << c.factor;
        // Faces are square, so the height is a sixth of the width, down to 6 x 1 for factor 32.
        EXPECT_EQ(strip.height, c.width / 6) << c.factor;
    }
}

TEST_F(EndToEnd, EmptyPathPrintsNothingForScriptsUnlessTheFactorIsBad)
{
    // An empty name ends the run with status 1 and leaves standard output empty, so a script that
    // reads it sees no loading line. The reason goes to standard error only.
    Result quiet = Run({""});
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.out, "");
    Result quietWithFactor = Run({"", "4"});
    EXPECT_EQ(quietWithFactor.status, 1);
    EXPECT_EQ(quietWithFactor.out, "");
    EXPECT_EQ(quietWithFactor.err, "cubestrip: '': the input name is empty\r\n");
    // The factor is checked before the name: a bad one is reported on standard output even though
    // the empty name would have stopped the run anyway.
    Result loud = Run({"", "5"});
    EXPECT_EQ(loud.status, 1);
    EXPECT_EQ(loud.out, "Invalid rescale factor 5\r\n");
}

TEST_F(EndToEnd, ReportsInputsThatCannotBeConverted)
{
    WriteFileBytes(Home("empty.bmp"), {});
    WriteFileBytes(Home("text.bmp"), {'h', 'e', 'l', 'l', 'o', '\n'});
    // The two integer divisions disagree here, 16 / 3 = 5 and 16 / 4 = 4, so the image is refused
    // for its shape.
    WriteFileBytes(Home("wide.bmp"), Bmp24(16, 16));
    // 2 / 3 and 3 / 4 both round down to 0. They agree, so the shape is accepted and the run fails
    // only when it comes to saving an empty strip.
    WriteFileBytes(Home("tiny.bmp"), Bmp24(2, 3));    // edge 0
    WriteFileBytes(Home("small.bmp"), Bmp24(15, 20)); // edge 5, smaller than the factor 8
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"missing.bmp"}, "Loading \"missing.bmp\"...\r\nFailed to load image.\r\n"},
        {{"empty.bmp"}, "Loading \"empty.bmp\"...\r\nFailed to load image.\r\n"},
        {{"text.bmp"}, "Loading \"text.bmp\"...\r\nFailed to load image.\r\n"},
        {{"wide.bmp"}, "Loading \"wide.bmp\"...\r\nImage must have 3:4 aspect ratio\r\n"},
        {{"tiny.bmp"}, "Loading \"tiny.bmp\"...\r\nFailed to save file \"tiny_strip.png\".\r\n"},
        {{"small.bmp", "8"}, "Loading \"small.bmp\"...\r\nFailed to save file \"small_strip.png\".\r\n"},
    };
    // All the cases run in one folder, so the checks after the loop cover what the six runs left
    // behind together.
    for (const Case &c : cases) {
        Result r = Run(c.args);
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_EQ(r.out, c.out);
    }
    for (const char *left : {"missing_strip.png", "empty_strip.png", "text_strip.png", "wide_strip.png",
                             "tiny_strip.png", "small_strip.png"})
        EXPECT_FALSE(FileExists(Home(left))) << left;
    // The five are empty, text, wide, tiny and small; missing.bmp is named in a case but never
    // written.
    EXPECT_EQ(HomeFiles(), ProgramFiles() + 5) << "the program and the five inputs, nothing else";
}

TEST_F(EndToEnd, FailedSaveKeepsAnOlderStripIntact)
{
    // An edge of 0 makes the run fail at the saving step, after the output name is known. That is
    // the moment at which an existing strip could be damaged.
    WriteFileBytes(Home("tiny.bmp"), Bmp24(2, 3));
    const std::vector<uint8_t> older = {'o', 'l', 'd'};
    WriteFileBytes(Home("tiny_strip.png"), older);
    Result r = Run({"tiny.bmp"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadFileBytes(Home("tiny_strip.png")), older);
    // The two are the input and the older strip.
    EXPECT_EQ(HomeFiles(), ProgramFiles() + 2) << "no temporary file is left behind";
}

TEST_F(EndToEnd, OutputNamesFollowTheInputPath)
{
    fs::create_directories(Home("maps.old"));
    // 3 x 4 is the smallest cross with a face edge above 0; its strip is 6 x 1 pixels. The file
    // has no extension, so the dot in the folder name "maps.old" must not be taken for the start
    // of one.
    WriteFileBytes(Home("maps.old/cube"), Bmp24(3, 4));
    WriteFileBytes(Home("maps.old/sky.tar.bmp"), Bmp24(3, 4));
    WriteFileBytes(Home(".bmp"), Bmp24(3, 4));
    // The strip's name is the input's up to its last dot, plus "_strip.png": "sky.tar.bmp" keeps
    // "sky.tar", and ".bmp" leaves nothing before the suffix. A backslash separates folders on
    // POSIX too.
    struct Case {
        std::string input, output;
    } cases[] = {
        {"maps.old\\cube", "maps.old/cube_strip.png"},
        {"maps.old/sky.tar.bmp", "maps.old/sky.tar_strip.png"},
        {".bmp", "_strip.png"},
    };
    for (const Case &c : cases) {
        Result r = Run({c.input});
        EXPECT_EQ(r.status, 0) << c.input << r.out;
        EXPECT_TRUE(FileExists(Home(c.output))) << c.output;
    }
}

TEST_F(EndToEnd, AnUnwritableOutputFolderIsAReportedFailure)
{
    WriteFileBytes(Home("sky.bmp"), Bmp24(3, 4));
    // A folder of that name makes saving fail for every account, root included, which taking away
    // write permission would not do.
    fs::create_directories(Home("sky_strip.png")); // a folder where the file should go
    Result blocked = Run({"sky.bmp"});
    EXPECT_EQ(blocked.status, 1);
    EXPECT_EQ(blocked.out, "Loading \"sky.bmp\"...\r\nFailed to save file \"sky_strip.png\".\r\n");
    // The operating system's reason, in its own words, follows for people.
    const std::string prefix = "cubestrip: sky_strip.png: ";
    // rfind with position 0 can match only at the start, so this is a test for a prefix.
    EXPECT_EQ(blocked.err.rfind(prefix, 0), 0u) << blocked.err;
    // The 2 stands for the closing "\r\n": at least one character of reason must follow the
    // prefix. The wording is left open because it comes from the operating system.
    EXPECT_GT(blocked.err.size(), prefix.size() + 2) << blocked.err;
    // The first line feed is also the last character, so the message cannot run over several
    // lines.
    EXPECT_EQ(blocked.err.find('\n'), blocked.err.size() - 1) << "one line: " << blocked.err;
    EXPECT_EQ(blocked.err.substr(blocked.err.size() - 2), "\r\n");
}

// The test cross as an RGB PNG put together by hand, with `copies` zTXt
// chunks of 7.9 MB each once inflated before or after its pixels.
std::vector<uint8_t> CrossWithTextBombs(int copies, bool afterPixels)
{
    // Each row is raw RGB, 12 pixels of three bytes, or 36 bytes.
    std::vector<std::vector<uint8_t>> rows;
    for (int y = 0; y < 16; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < 12; ++x) {
            uint8_t rgb[3];
            TestColour(x, y, rgb);
            row.insert(row.end(), rgb, rgb + 3);
        }
        rows.push_back(row);
    }
    // A zTXt chunk starts with a keyword, a zero byte that ends it and a byte for the compression
    // method, where 0 is deflate. The compressed text follows.
    std::vector<uint8_t> text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
    // Equal bytes shrink to a tiny fraction of their size, so the file stays small although 200
    // such chunks inflate to about 1.58 GB.
    const std::vector<uint8_t> bomb = imagefiles::Deflate(std::vector<uint8_t>(7900000, 0));
    text.insert(text.end(), bomb.begin(), bomb.end());
    imagefiles::PngFile png;
    png.width = 12;
    png.height = 16;
    // Colour type 2 is RGB without alpha, as the rows above are laid out.
    png.colourType = 2;
    png.rows = rows;
    (afterPixels ? png.afterData : png.beforeData).assign(copies, imagefiles::PngChunk("zTXt", text));
    return png.Build();
}

// Small files that once cost gigabytes and minutes. What they cost the
// reader is bounded by the codec's and the run's own tests; here: the
// messages, the status and the input left as it was.
TEST_F(EndToEnd, HostileInputsGetTheUsualAnswers)
{
    // The first two inputs are ordinary crosses apart from their text and must convert normally.
    // The third must be refused for its shape: 1000000 / 3 is 333333, while 536 / 4 is 134.
    const struct {
        const char *name;
        std::vector<uint8_t> file;
        int status;
        std::string message; // after the loading line
        bool strip;
    } cases[] = {
        {"text_before_pixels", CrossWithTextBombs(200, false), 0, "", true},
        {"text_after_pixels", CrossWithTextBombs(200, true), 0, "", true},
        // 65 KB of PNG that would decode to 536 MB.
        {"wide", imagefiles::BlackOneBitPng(1000000, 536), 1, "Image must have 3:4 aspect ratio\r\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = std::string(c.name) + ".png";
        WriteFileBytes(Home(input), c.file);
        Result r = Run({input});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "Loading \"" + EchoedName(input) + "\"...\r\n" + c.message);
        // Comparing the bytes, and not just the size, shows that the program only reads its input.
        EXPECT_EQ(ReadFileBytes(Home(input)), c.file) << "the input changed";
        const std::string strip = Home(std::string(c.name) + "_strip.png");
        // Checked in both directions: a refused input must not leave a strip either.
        EXPECT_EQ(FileExists(strip), c.strip);
        if (c.strip)
            ExpectStripOfTestCross(strip, 4, false);
    }
}

TEST_F(EndToEnd, AFailedConsoleWriteIsAnUncaughtError)
{
    // The options are filled in here because this test calls RunProgram directly, so it has to set
    // the working directory that Run() would supply.
    ProgramRun failing;
    failing.failingStdout = true;
    failing.workingDirectory = _elsewhere.Path().string();
    ProgramResult r = RunProgram(_program, {"missing.bmp"}, failing);
    EXPECT_EQ(r.status, UncaughtExitStatus());
    // The text of the exception is all there is, with no reason given for missing.bmp: the run
    // ends at the write that failed and does not get as far as reporting the file.
    EXPECT_EQ(r.err, "Error writing to stream");
}

TEST_F(EndToEnd, ASecondRunReplacesTheStrip)
{
    WriteFileBytes(Home("sky.bmp"), Bmp24(96, 128));
    // The second strip is smaller, 24 pixels wide after 192, so a run that kept the first one is
    // caught by the width.
    for (const char *factor : {"1", "8"}) {
        Result r = Run({"sky.bmp", factor});
        EXPECT_EQ(r.status, 0) << factor << r.out << r.err;
        EXPECT_EQ(ReadPng(Home("sky_strip.png")).width, 192 / std::stoi(factor)) << factor;
    }
    EXPECT_EQ(HomeFiles(), ProgramFiles() + 2) << "the program, the cross and its strip, nothing else";
}

TEST_F(EndToEnd, NonAsciiNamesLoadAndNameTheStrip)
{
    const std::u8string name = u8"h\u00e4ll\u00f6 \u20ac";
    // A char8_t string does not convert to std::string by itself, so the UTF-8 bytes are copied
    // one by one. The arguments use these bytes, while the files are named through fs::path, which
    // converts u8 text to the system's own encoding.
    const std::string bytes(name.begin(), name.end());
    WriteFileBytes(_home.Path() / fs::path(name + u8".bmp"), Bmp24(12, 16));
    Result r = Run({bytes + ".bmp"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "Loading \"" + EchoedName(bytes) + ".bmp\"...\r\n");
    ExpectStripOfTestCross(_home.Path() / fs::path(name + u8"_strip.png"), 4, false);
}

// Windows names: drive letters, UNC shares and either slash. Under wine,
// scripts/build-windows.sh maps drive D: and the share \\cubestrip\share to
// folders of the build tree; elsewhere those cases need the same names.
class WindowsNames : public EndToEnd {
  protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, and the program is not copied on
        // systems without drives.
        if (!PathsHaveDrives())
            GTEST_SKIP() << "drive letters and UNC shares are Windows names";
        EndToEnd::SetUp();
    }

    // Converts input (as given to the program) and expects the strip at output.
    void ExpectConverted(const fs::path &file, const std::string &input, const fs::path &output)
    {
        // Always writes BMP data, whatever extension the name has; the program goes by the
        // content. With 12 x 16 pixels the face edge is 4.
        WriteFileBytes(file, Bmp24(12, 16));
        Result r = Run({input});
        EXPECT_EQ(r.status, 0) << input << r.out << r.err;
        EXPECT_EQ(r.out, "Loading \"" + EchoedName(input) + "\"...\r\n");
        ExpectStripOfTestCross(output, 4, false);
        // Both files are removed so that a later call can use the same names without finding an
        // old strip. It also clears drives and shares, which lie outside the test's temporary
        // folders.
        fs::remove(file);
        fs::remove(output);
    }

    // A file name no parallel test picks.
    std::string Unique(const std::string &stem) const
    {
        // Borrows the last part of this test's temporary folder, since tests that run at the same
        // time share the drive and the share.
        return stem + "-" + _home.Path().filename().string();
    }
};

TEST_F(WindowsNames, AbsoluteNamesWithEitherSlash)
{
    const std::string home = _home.Path().string(); // C:\...\cubestrip-test-...
    std::string forward = home;
    std::replace(forward.begin(), forward.end(), '\\', '/');
    // The three calls cover backslashes only, forward slashes only and a mixture of both in one
    // name.
    ExpectConverted(Home("a.bmp"), home + "\\a.bmp", Home("a_strip.png"));
    ExpectConverted(Home("b.tga"), forward + "/b.tga", Home("b_strip.png"));
    ExpectConverted(Home("c.png"), home + "/c.png", Home("c_strip.png"));
}

TEST_F(WindowsNames, DriveRelativeNamesUseThatDrivesFolder)
{
    if (!fs::is_directory("D:\\"))
        GTEST_SKIP() << "no drive D: to test with";
    // A new process stands in the root of every drive but its own.
    const std::string stem = Unique("cube");
    // "D:name" without a slash after the colon is relative to the current folder of drive D:,
    // which is its root here. That is why the file and the strip are expected at "D:\name".
    ExpectConverted("D:\\" + stem + ".bmp", "D:" + stem + ".bmp", "D:\\" + stem + "_strip.png");
}

TEST_F(WindowsNames, UncSharesKeepTheirDoubleSlash)
{
    const fs::path share = "\\\\cubestrip\\share\\";
    if (!fs::is_directory(share))
        GTEST_SKIP() << "no share \\\\cubestrip\\share to test with";
    const std::string stem = Unique("sky");
    ExpectConverted(share / (stem + ".bmp"), "\\\\cubestrip\\share\\" + stem + ".bmp",
                    share / (stem + "_strip.png"));
    // The same share and the same names once more, now with forward slashes. The leading double
    // slash has to survive, or the name would point to a folder on the current drive.
    ExpectConverted(share / (stem + ".bmp"), "//cubestrip/share/" + stem + ".bmp",
                    share / (stem + "_strip.png"));
}

// The first bytes of a JPEG file: the JPEG reader takes them and finds the data cut.
const std::vector<uint8_t> kJpegStart = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F',
                                         0,    1,    1,    0,    0, 1,  0,   1,   0,   0};

TEST_F(EndToEnd, SaysWhyTheInputCouldNotBeLoaded)
{
    // A folder may be called skies.bmp as well. Opening it fails differently from a file that does
    // not exist, and the reason has to say so.
    fs::create_directories(Home("skies.bmp"));
    WriteFileBytes(Home("photo.jpg"), kJpegStart);
    fs::create_directories(Home("sub/skies.bmp"));
    WriteFileBytes(Home("sub/photo.jpg"), kJpegStart);
    WriteFileBytes(Home("locked.bmp"), Bmp24(12, 16));
    fs::permissions(Home("locked.bmp"), fs::perms::none);
    // Files a reader recognises and then refuses, each for its own reason.
    imagefiles::BmpFile rle8 = imagefiles::RgbBmp(12, 16, TestColour);
    // Only header fields change and the pixels stay 24-bit. The reader must refuse the file by its
    // header, before it interprets any pixel data.
    rle8.bitCount = 8;
    rle8.compression = 1;
    WriteFileBytes(Home("rle8.bmp"), rle8.Build());
    imagefiles::BmpFile deep16 = imagefiles::RgbBmp(12, 16, TestColour);
    deep16.bitCount = 16;
    WriteFileBytes(Home("deep16.bmp"), deep16.Build());
    std::vector<uint8_t> cut = Bmp24(120, 160);
    // 120 x 160 pixels of three bytes are 57600 bytes, reported as 56 KB. With the 54-byte header
    // the file has 57654 bytes; a quarter is 14413, which leaves 14359 bytes of pixels, reported
    // as 14 KB.
    cut.resize(cut.size() / 4);
    WriteFileBytes(Home("cut.bmp"), cut);
    imagefiles::TgaFile wide = imagefiles::RgbaTga(3, 4, TestColour, 200);
    // The header now claims 5000 columns while the data still has 3. The expected reason names the
    // width, so the limit of 4096 is tested before the amount of data.
    wide.width = 5000;
    WriteFileBytes(Home("wide.tga"), wide.Build());
    WritePngRgb(Home("cut.png"), 12, 16);
    std::vector<uint8_t> cutPng = ReadFileBytes(Home("cut.png"));
    // The closing IEND chunk takes 12 bytes and the checksum of the chunk before it 4, so cutting
    // 20 bytes also removes the last 4 bytes of compressed pixels.
    cutPng.resize(cutPng.size() - 20); // into the image data
    WriteFileBytes(Home("cut.png"), cutPng);
    // An ordinary user must be able to reach the program and the folders.
    const fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(_home.Path(), open);
    fs::permissions(_elsewhere.Path(), open);
    fs::permissions(_program, open);
    // Asked only after the permissions are opened, since the answer depends on them. The result is
    // a reason as text, and an empty one means that the other account can reach the program.
    const std::string unreachable = UnprivilegedCannotReach(_program);
    const std::string home = _home.Path().string();
    // A relative name that is not found gets the folder it was looked up in, whereas an absolute
    // one needs no such hint and just gets "no such file".
    struct Case {
        std::string input;
        std::string reason;
        bool unprivileged; // root reads every file
    } cases[] = {
        {"missing.bmp",
         "no such file in the program's folder " + home + ", where relative names are looked up", false},
        {Home("missing.bmp"), "no such file", false},
        {"skies.bmp", "is a folder, not an image file", false},
        {"photo.jpg", "JPEG data ends early", false},
        // Backslashes separate folders on every platform, here as when opening.
        {"sub\\photo.jpg", "JPEG data ends early", false},
        {"sub\\skies.bmp", "is a folder, not an image file", false},
        {Home("sub") + "\\photo.jpg", "JPEG data ends early", false},
        {Home("sub") + "\\skies.bmp", "is a folder, not an image file", false},
        {"locked.bmp", "cannot be read: permission denied", true},
        {"rle8.bmp", "BMP compression 1 (RLE8) is not supported", false},
        {"deep16.bmp", "BMP with 16 bits per pixel is not supported", false},
        {"cut.bmp", "BMP needs 56 KB of pixel data but the file holds 14 KB", false},
        {"wide.tga", "TGA width 5000 is beyond 4096", false},
        {"cut.png", "PNG data ends early", false},
    };
    for (const Case &c : cases) {
        // Without permission bits (Windows) no file here is unreadable.
        if (c.unprivileged && !HasPermissionBits())
            continue;
        // A temporary folder under one only its owner enters (TMPDIR) keeps
        // the other account out before any file of its own.
        if (c.unprivileged && !unreachable.empty()) {
            // Printed by hand and followed by continue, because GTEST_SKIP would leave the test
            // and drop the remaining cases with it.
            std::cout << "[ SKIPPED  ] " << c.input << ": " << unreachable << "\n";
            continue;
        }
        ProgramRun how;
        how.unprivileged = c.unprivileged;
        Result r = Run({c.input}, how);
        EXPECT_EQ(r.status, 1) << c.input;
        EXPECT_EQ(r.out, "Loading \"" + EchoedName(c.input) + "\"...\r\nFailed to load image.\r\n");
        // The name appears exactly as it was given, backslashes included, and not as a resolved
        // path.
        EXPECT_EQ(r.err, "cubestrip: " + c.input + ": " + c.reason + "\r\n");
    }
}

// A cross as a PNG with a chunk before IHDR: libpng passes over a private
// one and refuses one of its own (gAMA).
std::vector<uint8_t> CrossWithChunkBeforeIhdr(const char *type = "prVt")
{
    // The first 8 bytes are the PNG signature and must stay in front; the extra chunk goes between
    // them and IHDR.
    const std::vector<uint8_t> plain = PngRgb(12, 16, TestColour);
    std::vector<uint8_t> png(plain.begin(), plain.begin() + 8);
    // PNG gives meaning to the case of the letters in a chunk type. A lower-case second letter, as
    // in prVt, marks a private chunk; the upper-case A in gAMA marks one that the standard
    // defines.
    imagefiles::AppendPngChunk(png, imagefiles::PngChunk(type, {0, 0, 0xB1, 0x8F}));
    png.insert(png.end(), plain.begin() + 8, plain.end());
    return png;
}

// Every run that once left its user guessing: standard output and the status
// as they always were, and on standard error the reason or the warning. In
// err, {HOME} is the program's folder, {START} the folder it was started
// from and {/} the separator a name joined to that gets; {MISSING} and
// {OPTIONS} stand for the reason for a missing relative name and the hint
// about options.
struct FeedbackCase {
    // Doubles as the last part of the test's name, so it must be unique and may hold only letters
    // and digits.
    const char *id;
    // Placeholders such as {HOME} are allowed here too; the test fills them in before it starts
    // the program.
    std::vector<std::string> args;
    int status;
    std::string out; // after the loading line, when there is one
    std::string err;
    // Defaults to ANY, so a row names a platform only when its input or the system's wording
    // exists on just one.
    enum { ANY, POSIX, WINDOWS } where = ANY;
};

// GoogleTest finds this overload by the type of its argument and prints the row's id with a
// failure, instead of a dump of the struct's bytes.
void PrintTo(const FeedbackCase &c, std::ostream *os) { *os << c.id; }

const std::string kFactorReason = "the factor must be 1, 2, 4, 8, 16 or 32; this one reads as ";
const std::string kLoadFailed = "Failed to load image.\r\n";
// 4104 characters, more than the 4096 bytes Linux allows for a whole path, so the system refuses
// the name before it looks for a file.
const std::string kLongName = std::string(4100, 'n') + ".bmp";

// These strings are built at start-up, in order of definition within the file. The constants used
// in the rows must therefore stay above the table, or the rows would copy strings that do not
// exist yet.
const FeedbackCase kFeedbackCases[] = {
    {"AnotherFileOfThatNameWhereStarted",
     {"sky.bmp"},
     0,
     "",
     "cubestrip: sky.bmp: warning: converted {HOME}{/}sky.bmp in the program's folder and wrote "
     "{HOME}{/}sky_strip.png; to convert the one in {START}, give its full path: {START}{/}sky.bmp\r\n"},
    {"TheSameFileIsSilent", {"{HOME}{/}sky.bmp"}, 0, "", ""},
    {"HorizontalCross",
     {"horizontal.bmp"},
     1,
     "Image must have 3:4 aspect ratio\r\n",
     "cubestrip: horizontal.bmp: the image is 16 x 12 pixels, not 3:4: width / 3 gives a face edge of 5, "
     "height "
     "/ 4 one of 3; it looks like a horizontal cross of 4 x 3 faces, and cubestrip reads upright crosses of "
     "3 x "
     "4\r\n"},
    {"Square",
     {"square.bmp"},
     1,
     "Image must have 3:4 aspect ratio\r\n",
     "cubestrip: square.bmp: the image is 16 x 16 pixels, not 3:4: width / 3 gives a face edge of 5, height "
     "/ 4 "
     "one of 4\r\n"},
    {"FactorX2",
     {"sky.bmp", "x2"},
     1,
     "Invalid rescale factor 0\r\n",
     "cubestrip: x2: " + kFactorReason + "0\r\n"},
    {"FactorHalf",
     {"sky.bmp", "0.5"},
     1,
     "Invalid rescale factor 0\r\n",
     "cubestrip: 0.5: " + kFactorReason + "0\r\n"},
    {"FactorAndInputSwapped",
     {"2", "sky.bmp"},
     1,
     "Invalid rescale factor 0\r\n",
     "cubestrip: sky.bmp: " + kFactorReason + "0\r\n"},
    {"GlobOfFourNames",
     {"a.bmp", "b.bmp", "c.bmp", "d.bmp"},
     1,
     "Invalid rescale factor 0\r\n",
     "cubestrip: b.bmp: " + kFactorReason + "0; 2 more arguments were ignored\r\n"},
    {"FactorThreeAndOneMore",
     {"sky.bmp", "3", "x"},
     1,
     "Invalid rescale factor 3\r\n",
     "cubestrip: 3: " + kFactorReason + "3; 1 more argument was ignored\r\n"},
    {"EmptyName", {""}, 1, "", "cubestrip: '': the input name is empty\r\n"},
    {"EdgeSmallerThanTheFactor",
     {"small.bmp", "8"},
     1,
     "Failed to save file \"small_strip.png\".\r\n",
     "cubestrip: small_strip.png: the face edge (5) is smaller than the factor (8), so the strip would be "
     "empty\r\n"},
    {"EdgeZero",
     {"tiny.bmp"},
     1,
     "Failed to save file \"tiny_strip.png\".\r\n",
     "cubestrip: tiny_strip.png: the face edge is 0, so the strip would be empty\r\n"},
    {"EdgeNotAMultipleOfTheFactor",
     {"ten.bmp", "4"},
     0,
     "",
     "cubestrip: ten_strip.png: warning: the face edge (10) is not a multiple of the factor (4): the strip "
     "is "
     "15 x 2 pixels and 3 columns belong to no face\r\n"},
    {"Dash", {"-"}, 1, kLoadFailed, "cubestrip: -: {MISSING}{OPTIONS}\r\n"},
    {"SlashQuestionMark",
     {"/?"},
     1,
     kLoadFailed,
     "cubestrip: /?: no such file{OPTIONS}\r\n",
     FeedbackCase::WINDOWS},
    {"NoArgumentAndNoSample",
     {},
     1,
     kLoadFailed,
     "cubestrip: Atmosphere.bmp: {MISSING}; see cubestrip --help for how to name an input\r\n"},
    {"NameBeyondAscii", {"ciel-\xC3\xA9.png"}, 1, kLoadFailed, "cubestrip: ciel-\xC3\xA9.png: {MISSING}\r\n"},
    {"FolderBeyondAsciiWhereStarted",
     {"\xC3\xBC/a.bmp"},
     1,
     kLoadFailed,
     "cubestrip: \xC3\xBC/a.bmp: {MISSING}; to convert the one in {START}, give its full path: "
     "{START}{/}\xC3\xBC/a.bmp\r\n"},
    {"ControlCharacters",
     {"a\x1b]0;x\x07"
      "b\nc.bmp"},
     1,
     kLoadFailed,
     "cubestrip: 'a'$'\\033'']0;x'$'\\a''b'$'\\n''c.bmp': {MISSING}\r\n"},
    {"BackslashBeforeANonImage",
     {"sub\\photo.jpg"},
     1,
     kLoadFailed,
     "cubestrip: sub\\photo.jpg: JPEG data ends early\r\n"},
    {"BackslashBeforeAFolder",
     {"{HOME}{/}sub\\dir.bmp"},
     1,
     kLoadFailed,
     "cubestrip: {HOME}{/}sub\\dir.bmp: is a folder, not an image file\r\n"},
    {"Socket",
     {"sky.sock"},
     1,
     kLoadFailed,
     "cubestrip: sky.sock: is a socket, not an image file\r\n",
     FeedbackCase::POSIX},
    {"LinkLoop",
     {"loop.bmp"},
     1,
     kLoadFailed,
     "cubestrip: loop.bmp: Too many levels of symbolic links\r\n",
     FeedbackCase::POSIX},
    {"FileAsAFolder",
     {"sub/photo.jpg/x.png"},
     1,
     kLoadFailed,
     "cubestrip: sub/photo.jpg/x.png: Not a directory\r\n",
     FeedbackCase::POSIX},
    {"NameTooLong",
     {kLongName},
     1,
     kLoadFailed,
     "cubestrip: " + kLongName + ": File name too long\r\n",
     FeedbackCase::POSIX},
    {"PrivateChunkBeforeIhdr", {"private.png"}, 0, "", ""},
    {"GammaChunkBeforeIhdr",
     {"gamma.png"},
     1,
     kLoadFailed,
     "cubestrip: gamma.png: PNG does not start with its IHDR chunk\r\n"},
    {"ProtocolNoFactoryOpens",
     {"sky::night.png"},
     1,
     kLoadFailed,
     "cubestrip: sky::night.png: no stream factory opens the protocol \"sky\"\r\n"},
    {"FileProtocol", {"file::sky::night.png"}, 0, "", "", FeedbackCase::POSIX},
};

// Each row runs as a test of its own with freshly made folders, so a strip written for one row
// cannot satisfy another. SetUp lays out the same inputs for all rows and adds the POSIX-only ones
// where a row asks for them.
class Feedback : public EndToEnd, public testing::WithParamInterface<FeedbackCase> {
  protected:
    void SetUp() override
    {
        const FeedbackCase &c = GetParam();
        // Rows for the other platform are skipped before anything is copied or written.
        if (c.where == FeedbackCase::POSIX && SystemTextIsUtf16())
            GTEST_SKIP() << "sockets, link loops and these errors are POSIX's";
        if (c.where == FeedbackCase::WINDOWS && !SystemTextIsUtf16())
            GTEST_SKIP() << "/? asks for help on Windows only; here it is a file in the root folder";
        EndToEnd::SetUp();
        WriteFileBytes(Home("sky.bmp"), Bmp24(12, 16));
        // Twice the size of the one beside the program. Were this one converted by mistake, the
        // strip would have an edge of 8 and fail the check for 4.
        WriteFileBytes(_elsewhere.File("sky.bmp"), Bmp24(24, 32)); // another sky of that name
        // 16 / 3 = 5 and 12 / 4 = 3 are the two edges that the message for this image quotes.
        WriteFileBytes(Home("horizontal.bmp"), Bmp24(16, 12));
        WriteFileBytes(Home("square.bmp"), Bmp24(16, 16));
        WriteFileBytes(Home("small.bmp"), Bmp24(15, 20));
        WriteFileBytes(Home("tiny.bmp"), Bmp24(2, 3));
        // The edge is 10. With factor 4 the strip is 60 / 4 = 15 pixels wide and 10 / 4 = 2 high,
        // and six faces of 2 use 12 columns. That leaves the 3 columns the warning mentions.
        WriteFileBytes(Home("ten.bmp"), Bmp24(30, 40));
        WriteFileBytes(Home("private.png"), CrossWithChunkBeforeIhdr());
        WriteFileBytes(Home("gamma.png"), CrossWithChunkBeforeIhdr("gAMA"));
        // Also creates "sub", which the next line needs for its file.
        fs::create_directories(Home("sub/dir.bmp"));
        WriteFileBytes(Home("sub/photo.jpg"), kJpegStart);
        fs::create_directories(_elsewhere.Path() / fs::path(u8"\u00fc"));
        WriteFileBytes(_elsewhere.Path() / fs::path(u8"\u00fc") / "a.bmp", Bmp24(12, 16));
        if (c.where == FeedbackCase::POSIX) {
            ASSERT_EQ(MakeSocketFile(Home("sky.sock")), 1);
            // A relative link target is looked up in the link's own folder, so this link points to
            // itself and can never be resolved.
            fs::create_symlink("loop.bmp", Home("loop.bmp"));
            // Windows does not allow colons in file names, so the file is made for POSIX rows
            // only. The row that expects the protocol "sky" to be refused runs without it.
            WriteFileBytes(Home("sky::night.png"), PngRgb(12, 16, TestColour));
        }
    }

    std::string Filled(std::string text) const
    {
        // Joining "x" to the folder and taking the first character after the folder's own length
        // yields the separator the platform really inserts.
        const std::string separator = (_home.Path() / "x").string().substr(_home.Path().string().size(), 1);
        // The order matters: the text for {MISSING} contains {HOME}, so it has to be expanded
        // before {HOME} is replaced.
        const std::pair<std::string, std::string> fields[] = {
            {"{MISSING}", "no such file in the program's folder {HOME}, where relative names are looked up"},
            {"{OPTIONS}", "; the options are --help and --version, each given alone"},
            {"{HOME}", _home.Path().string()},
            {"{START}", _elsewhere.Path().string()},
            {"{/}", separator},
        };
        // The search resumes after the inserted value, so a value is not scanned again for the
        // field it replaced. Later fields still search the whole text, which is how a nested
        // {HOME} gets filled in.
        for (const auto &[field, value] : fields)
            for (size_t at = text.find(field); at != std::string::npos;
                 at = text.find(field, at + value.size()))
                text.replace(at, field.size(), value);
        return text;
    }
};

TEST_P(Feedback, StandardOutputAndStatusStayAndStandardErrorSaysWhy)
{
    const FeedbackCase &c = GetParam();
    std::vector<std::string> args;
    for (const std::string &arg : c.args)
        args.push_back(Filled(arg));
    const Result r = Run(args);
    EXPECT_EQ(r.status, c.status);
    // The loading line echoes POSIX bytes one character each, as it always has.
    std::string out = c.out;
    // A loading line is expected unless the factor was refused or the only argument is an empty
    // name, as both stop the run before loading.
    const bool loads = c.out.rfind("Invalid", 0) != 0 && !(args.size() == 1 && args[0].empty());
    if (loads) {
        // Without arguments the program loads, and echoes, its default name.
        const std::string input = args.empty() ? "Atmosphere.bmp" : args[0];
        out = "Loading \"" + EchoedName(input) + "\"...\r\n" + out;
    }
    EXPECT_EQ(r.out, out);
    EXPECT_EQ(r.err, Filled(c.err));
    // Every row that expects success passes an input, so args[0] exists below.
    if (c.status == 0) {
        // "file::NAME" names the file NAME, and its strip is NAME's.
        std::string stem = args[0].substr(0, args[0].rfind('.'));
        // "file::sky::night.png" first loses its extension and then the six characters of
        // "file::", which leaves "sky::night" and the strip "sky::night_strip.png".
        if (stem.rfind("file::", 0) == 0)
            stem.erase(0, 6);
        // Only the last part of the name is kept, because a row may give the full path and these
        // strips are all expected in the program's folder.
        const Picture strip = ReadPng(Home(fs::path(stem).filename().string() + "_strip.png"));
        // This row alone uses a factor other than 1, so its pixels do not match the cross one to
        // one and only the size is checked.
        if (std::string(c.id) == "EdgeNotAMultipleOfTheFactor") {
            EXPECT_EQ(strip.width, 15);
            EXPECT_EQ(strip.height, 2);
        } else {
            ExpectStripOfTestCross(Home(fs::path(stem).filename().string() + "_strip.png"), 4, false);
        }
    }
}

// The function turns a row's id into the end of the test's name, as in
// Runs/Feedback.StandardOutputAndStatusStayAndStandardErrorSaysWhy/Square, so that a single row
// can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Runs, Feedback, testing::ValuesIn(kFeedbackCases),
                         [](const testing::TestParamInfo<FeedbackCase> &info) {
                             return std::string(info.param.id);
                         });

TEST_F(EndToEnd, ARelativeNameFoundWhereTheProgramWasStartedGetsItsFullPath)
{
    // Written only where the program is started, not beside it, so the relative name fails while
    // the hint has a real file to point to.
    WriteFileBytes(_elsewhere.File("sky.bmp"), Bmp24(12, 16));
    Result r = Run({"sky.bmp"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Loading \"sky.bmp\"...\r\nFailed to load image.\r\n");
    const std::string full = _elsewhere.File("sky.bmp");
    EXPECT_EQ(r.err, "cubestrip: sky.bmp: no such file in the program's folder " + _home.Path().string() +
                         ", where relative names are looked up; to convert the one in " +
                         _elsewhere.Path().string() + ", give its full path: " + full + "\r\n");

    // Follows the hint literally: the path from the message must work as an argument, and the
    // strip must land beside that file and not beside the program.
    Result followed = Run({full});
    EXPECT_EQ(followed.status, 0) << followed.out << followed.err;
    ExpectStripOfTestCross(_elsewhere.File("sky_strip.png"), 4, false);
}

TEST_F(EndToEnd, HelpDescribesTheCommandLine)
{
    for (const char *option : {"--help", "-h"}) {
        Result r = Run({option});
        EXPECT_EQ(r.status, 0) << option;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out.rfind("Usage: cubestrip [INPUT [FACTOR]]\r\n", 0), 0u) << r.out;
        for (const char *part : {"1, 2, 4, 8, 16 or 32", "_strip.png", "Atmosphere.bmp",
                                 "cubestrip: NAME: REASON", "cubestrip: NAME: warning: "})
            EXPECT_NE(r.out.find(part), std::string::npos) << part;
        // Where relative names are looked up, spelled out.
        EXPECT_NE(r.out.find(EchoedName(_home.Path().string())), std::string::npos);
        // Walks from one line feed to the next, checks that a carriage return stands before each
        // and counts the lines on the way.
        size_t lines = 0;
        for (size_t at = r.out.find('\n'); at != std::string::npos; at = r.out.find('\n', at + 1), ++lines) {
            EXPECT_EQ(r.out[at - 1], '\r') << "line " << lines;
        }
        EXPECT_EQ(r.out.back(), '\n');
        EXPECT_GT(lines, 5u);
    }
}

TEST_F(EndToEnd, VersionNamesTheLibrariesItRunsWithAndTheLicence)
{
    Result r = Run({"--version"});
    EXPECT_EQ(r.status, 0);
    // The versions come from the headers this test is compiled with, while the program reports the
    // libraries it runs with. The test passes only where the two agree.
    const std::string libraries =
        std::string(" (libpng ") + PNG_LIBPNG_VER_STRING + ", zlib " + ZLIB_VERSION + ")";
    EXPECT_EQ(r.out, std::string("cubestrip ") + CS_VERSION + libraries + "\r\n" +
                         "Copyright 2026 The cubestrip authors; free software under the MIT licence.\r\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(EndToEnd, AnOptionAloneIsAnInputWhenSuchAFileExists)
{
    // A file in the program's folder whose name looks like an option takes precedence when it is
    // the only argument.
    WriteFileBytes(Home("--version"), Bmp24(12, 16));
    Result file = Run({"--version"});
    EXPECT_EQ(file.status, 0) << file.err;
    EXPECT_EQ(file.out, "Loading \"--version\"...\r\n");
    ExpectStripOfTestCross(Home("--version_strip.png"), 4, false);
    // With more arguments it is the option form's, which answers it.
    Result withFactor = Run({"--help", "2"});
    EXPECT_EQ(withFactor.status, 0);
    EXPECT_EQ(withFactor.out.rfind("Usage: cubestrip [INPUT [FACTOR]]", 0), 0u) << withFactor.out;
}

// The progress line as a terminal receives it: every "\r"-separated piece a
// phase and a percent, phases in order, percents rising, and at the end a
// blank that covers the longest piece, so the line is gone.
void ExpectProgressLineErasedAtTheEnd(const std::string &err)
{
    ASSERT_GE(err.size(), 2u);
    EXPECT_EQ(err.front(), '\r');
    EXPECT_EQ(err.back(), '\r');
    std::vector<std::string> pieces;
    for (size_t at = 1; at < err.size();) {
        size_t end = err.find('\r', at);
        pieces.push_back(err.substr(at, end - at));
        at = end + 1;
    }
    // At least a piece for each phase, and the blank.
    ASSERT_GE(pieces.size(), 3u) << err;
    // The last piece must be spaces only. It is taken off the list so that the loop below sees
    // nothing but phases with a percentage.
    const std::string blank = pieces.back();
    pieces.pop_back();
    EXPECT_EQ(blank.find_first_not_of(' '), std::string::npos) << "not blank: " << blank;
    // The strip is built while it is written: the writing counts its rows.
    const std::vector<std::string> phases = {"loading", "writing"};
    size_t phase = 0;
    // Starts below 0 so that a first piece of 0% counts as rising.
    int percent = -1;
    std::vector<bool> seen(phases.size(), false);
    for (const std::string &piece : pieces) {
        // "cubestrip: PHASE N%", then spaces that cover a longer line before.
        const std::string lead = "cubestrip: ";
        ASSERT_EQ(piece.rfind(lead, 0), 0u) << piece;
        // In "cubestrip: loading 40%" the lead is 11 characters long, the space is at 18 and the
        // sign at 21. That gives the name from 11 to 17 and the digits at 19 and 20.
        const size_t space = piece.find(' ', lead.size());
        const size_t sign = piece.find('%', lead.size());
        // space + 1 < sign demands at least one character between them, since std::stoi throws on
        // an empty text.
        ASSERT_TRUE(space != std::string::npos && sign != std::string::npos && space + 1 < sign) << piece;
        const std::string name = piece.substr(lead.size(), space - lead.size());
        const std::string digits = piece.substr(space + 1, sign - space - 1);
        ASSERT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << piece;
        ASSERT_EQ(piece.find_first_not_of(' ', sign + 1), std::string::npos) << piece;
        // A piece longer than the final blank would leave its end visible on the terminal.
        EXPECT_LE(piece.size(), blank.size()) << piece;
        ASSERT_NE(std::find(phases.begin(), phases.end(), name), phases.end()) << piece;
        size_t now = size_t(std::find(phases.begin(), phases.end(), name) - phases.begin());
        int value = std::stoi(digits);
        ASSERT_GE(now, phase) << "phases out of order: " << piece;
        // Percentages must rise within a phase only. When writing follows loading, the count may
        // start again, for example at 0 after 100.
        if (now == phase) {
            EXPECT_GT(value, percent) << piece;
        }
        phase = now;
        percent = value;
        EXPECT_LE(percent, 100);
        seen[now] = true;
    }
    // The order check alone would let a phase be left out, so each must have been seen at least
    // once.
    for (size_t i = 0; i < phases.size(); ++i)
        EXPECT_TRUE(seen[i]) << phases[i] << " never shown";
}

// A file name can retitle (ESC ] 0 ; ... BEL) or clear (ESC [ 2 J, or the C1
// byte CSI) a terminal: there the loading line quotes it as standard error
// does; a file or a pipe gets the bytes scripts have always read.
TEST_F(EndToEnd, TheLoadingLineOnATerminalQuotesANameThatCouldSteerIt)
{
    ProgramRun onTerminal;
    onTerminal.outputOnTerminal = true;
    // The answer is a reason as text, empty when this system can run the program with its output
    // on a terminal.
    if (const std::string why = ProgramRunUnsupported(onTerminal); !why.empty())
        GTEST_SKIP() << why;
    if (SystemTextIsUtf16())
        GTEST_SKIP() << "names are bytes on POSIX only";
    // The byte 9B shows the difference. The terminal gets it escaped in octal as \233, while a
    // file gets it echoed as the character U+009B, which is written as the two bytes C2 9B.
    const struct {
        std::string name;
        std::string onTerminal;
        std::string inAFile;
    } cases[] = {
        {"\x1b]0;owned\x07sky.bmp", "$'\\033'']0;owned'$'\\a''sky.bmp'", "\x1b]0;owned\x07sky.bmp"},
        {"\x1b[2Jsky.bmp", "$'\\033''[2Jsky.bmp'", "\x1b[2Jsky.bmp"},
        {"\x9b"
         "2Jsky.bmp",
         "$'\\233''2Jsky.bmp'",
         "\xC2\x9B"
         "2Jsky.bmp"},
        {"plain.bmp", "plain.bmp", "plain.bmp"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.onTerminal);
        WriteFileBytes(Home(c.name), Bmp24(12, 16));
        const Result shown = Run({c.name}, onTerminal);
        EXPECT_EQ(shown.status, 0);
        EXPECT_EQ(shown.out, "Loading \"" + c.onTerminal + "\"...\r\n");
        // The same input again without a terminal: only the destination of the output differs, so
        // any change in the line is due to that.
        const Result toFile = Run({c.name});
        EXPECT_EQ(toFile.status, 0);
        EXPECT_EQ(toFile.out, "Loading \"" + c.inAFile + "\"...\r\n");
    }
}

TEST_F(EndToEnd, ShowsProgressOnATerminalForALargeImageOnly)
{
    ProgramRun onTerminal;
    onTerminal.errorOnTerminal = true;
    const std::string unsupported = ProgramRunUnsupported(onTerminal);
    if (!unsupported.empty())
        GTEST_SKIP() << unsupported;
    // 1800 x 2400 pixels, 13 MB as a BMP: large enough to take a while.
    WriteFileBytes(Home("big.bmp"), Bmp24(1800, 2400));
    // 12 x 16 pixels, for the run that should finish without a progress line.
    WriteFileBytes(Home("small.bmp"), Bmp24(12, 16));

    Result shown = Run({"big.bmp"}, onTerminal);
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.out, "Loading \"big.bmp\"...\r\n");
    ExpectProgressLineErasedAtTheEnd(shown.err);
    Picture strip = ReadPng(Home("big_strip.png"));
    // The face edge is 1800 / 3 = 600, so the strip is 3600 x 600 pixels.
    EXPECT_EQ(strip.width, 3600);
    EXPECT_EQ(strip.height, 600);

    // Size alone must not bring up the progress line: with standard error not on a terminal, the
    // same image leaves it empty.
    Result notATerminal = Run({"big.bmp"});
    EXPECT_EQ(notATerminal.status, 0);
    EXPECT_EQ(notATerminal.err, "");

    // Nor is a terminal enough by itself: a small image must leave standard error empty there too.
    Result quick = Run({"small.bmp"}, onTerminal);
    EXPECT_EQ(quick.status, 0);
    EXPECT_EQ(quick.err, "");
}

} // namespace
