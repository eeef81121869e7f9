/*
 * Checks the converter's command line from the parsing of its arguments to a whole run. Two tables
 * cover how a rescale factor is read and how the output name is derived from the input path. The
 * run tests call RunConverter with temporary C streams in place of the console, then compare its
 * exit code, the exact text written and the files left on disk. Output piles up in those streams
 * over several runs of one test, so expected texts either cover all runs or start from a
 * remembered offset. The last test drives the console writer alone, for its encoding and its
 * behaviour when output fails.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "ConverterTestSupport.h"
#include "TestSupport.h"
#include "codecs/PngGlue.h"
#include "codecs/PngWriter.h"
#include "converter/CommandLine.h"
#include "pixmap/Pixmap.h"
#include "stream/StreamExceptions.h"
#include "tools/ImageFiles.h"

namespace {

// The value is what the parser returns for the text. Whether the converter accepts that factor is
// decided later, in RunConverter.
struct FactorCase {
    const char16_t *text;
    int value;
};

class ReadFactorTest : public testing::TestWithParam<FactorCase> {};

TEST_P(ReadFactorTest, ReadsTheValue)
{
    EXPECT_EQ(ReadFactor(GetParam().text), GetParam().value) << BytesFromString(GetParam().text);
}

// Reading stops at the first character that does not fit, so "%102" is binary 10 and gives 2, and
// text without a leading number gives 0. A $ marks hexadecimal and % binary, after an optional
// sign; a leading 0 does not mean octal. Values wrap at 32 bits: 4294967298 is 2^32 + 2 and gives
// 2. The lowest int is written as a subtraction because 2147483648 does not fit in an int. The
// no-break space is not skipped as white space.
INSTANTIATE_TEST_SUITE_P(Texts, ReadFactorTest,
                         testing::Values(FactorCase{u"2", 2}, FactorCase{u"2x", 2}, FactorCase{u"4.5", 4},
                                         FactorCase{u" 8", 8}, FactorCase{u"\t\n\v\f\r 16", 16},
                                         FactorCase{u"+16", 16}, FactorCase{u"-2", -2}, FactorCase{u"0", 0},
                                         FactorCase{u"abc", 0}, FactorCase{u"", 0}, FactorCase{u"+", 0},
                                         FactorCase{u"- 4", 0}, FactorCase{u"$10", 16}, FactorCase{u"$fF", 255},
                                         FactorCase{u"%100", 4}, FactorCase{u"%102", 2}, FactorCase{u"$11", 17},
                                         FactorCase{u"08", 8}, FactorCase{u"4294967298", 2},
                                         FactorCase{u"2147483648", -2147483647 - 1},
                                         FactorCase{u"-$10", -16}, FactorCase{u"\u00a08", 0}));

struct PathCase {
    const char16_t *input;
    const char16_t *output;
};

class OutputPathTest : public testing::TestWithParam<PathCase> {};

TEST_P(OutputPathTest, DerivesTheStripName)
{
    EXPECT_EQ(BytesFromString(OutputPathFor(GetParam().input)), BytesFromString(GetParam().output));
}

// Only the last extension of the last path part is replaced, so the dot in maps.old stays.
// Backslashes become slashes, and a drive gets a slash after its colon, but only at the start of
// the path. A path that is just a drive or a server has an empty file name, which leaves
// "_strip.png".
INSTANTIATE_TEST_SUITE_P(
    Paths, OutputPathTest,
    testing::Values(PathCase{u"Atmosphere.bmp", u"Atmosphere_strip.png"},
                    PathCase{u"C:\\sky\\cube.tga", u"C:/sky/cube_strip.png"},
                    PathCase{u"D:cube.png", u"D:/cube_strip.png"},
                    PathCase{u"D:maps/cube.png", u"D:/maps/cube_strip.png"}, PathCase{u"cube", u"cube_strip.png"},
                    PathCase{u"maps.old/cube", u"maps.old/cube_strip.png"},
                    PathCase{u"cube.tar.bmp", u"cube.tar_strip.png"}, PathCase{u".bmp", u"_strip.png"},
                    PathCase{u"//server", u"//server/_strip.png"},
                    PathCase{u"//server/share/a.bmp", u"//server/share/a_strip.png"},
                    PathCase{u"mem::sky.bmp", u"mem::sky_strip.png"},
                    PathCase{u"maps/D:cube.png", u"maps/D:cube_strip.png"}, PathCase{u"D:", u"D:/_strip.png"}));

// The console writer and the run, on a temporary C stream.
class RunTest : public testing::Test {
protected:
    void SetUp() override
    {
        _out = std::tmpfile();
        _err = std::tmpfile();
        ASSERT_NE(_out, nullptr);
        ASSERT_NE(_err, nullptr);
    }
    void TearDown() override
    {
        std::fclose(_out);
        std::fclose(_err);
    }

    // Takes the arguments with the program name first. Writers are made anew for each run while
    // the streams stay, so later runs append. A failed write to the console raises an exception;
    // one to the error stream is ignored.
    int Run(std::vector<TString> args)
    {
        TConsoleWriter console(_out);
        TConsoleWriter errors(_err, TConsoleWriter::IGNORE_FAILURE);
        return RunConverter(args, console, errors);
    }

    // Gives everything written since SetUp, not just the last run. The flush brings buffered text
    // into the file before it is read back, and reading to the end leaves the position where the
    // next run must append.
    static std::string Text(FILE *file)
    {
        std::fflush(file);
        std::rewind(file);
        std::string text;
        // An int, so that EOF stays distinct from a byte of 0xFF.
        int c;
        while ((c = std::fgetc(file)) != EOF)
            text += static_cast<char>(c);
        return text;
    }
    std::string Output() { return Text(_out); }
    std::string Errors() { return Text(_err); }

    FILE *_out = nullptr;
    FILE *_err = nullptr;
};

TEST_F(RunTest, RejectsAFactorBeforeLookingAtThePath)
{
    // An empty path would end the run silently, so the message proves that the factor is checked
    // first. In the second run $11 is reported as 17, the value read and not the text typed.
    EXPECT_EQ(Run({u"cubestrip", u"", u"-2"}), EXIT_FAILED);
    EXPECT_EQ(Run({u"cubestrip", u"x.bmp", u"$11"}), EXIT_FAILED);
    EXPECT_EQ(Output(), "Invalid rescale factor -2\r\nInvalid rescale factor 17\r\n");
}

TEST_F(RunTest, EmptyPathEndsSilently)
{
    EXPECT_EQ(Run({u"cubestrip", u""}), EXIT_FAILED);
    EXPECT_EQ(Run({u"cubestrip", u"", u"4"}), EXIT_FAILED);
    EXPECT_EQ(Output(), "");
}

TEST_F(RunTest, EchoesHighBytesOfThePathAsUtf8)
{
    // The byte 0xE9 becomes one character, U+00E9, which is written as the two bytes C3 A9. The
    // console gets the general message, while the path and the cause go to the error stream.
    EXPECT_EQ(Run({u"cubestrip", StringFromBytes("/nonexistent/\xE9.bmp")}), EXIT_FAILED);
    EXPECT_EQ(Output(), "Loading \"/nonexistent/\xC3\xA9.bmp\"...\r\nFailed to load image.\r\n");
    EXPECT_EQ(Errors(), "cubestrip: /nonexistent/\xC3\xA9.bmp: no such file\r\n");
}

// Inputs whose headers already rule out a cross: the run reports the shape
// without decoding a pixel, whatever the format.
TEST_F(RunTest, AWrongShapeIsReportedFromTheHeaderAlone)
{
    StartConverterUnits();
    TempDir dir;
    imagefiles::TgaFile tga;
    tga.width = tga.height = 16;
    tga.data.assign(16 * 16 * 3, 0x80);
    const struct {
        const char *name;
        std::vector<uint8_t> file;
    } cases[] = {
        // 65 KB that would decode to 536 MB.
        {"wide.png", imagefiles::BlackOneBitPng(1000000, 536)},
        {"square.bmp", Bmp24(16, 16, [](int, int, uint8_t rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 9; })},
        {"square.tga", tga.Build()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        WriteFileBytes(path, c.file);
        // The counters are compared before and after each run, since their totals carry over from
        // earlier work in the process.
        const long long blocks = PixmapBlocksAllocated();
        const long long pngBytes = PNGBytesAllocated();
        // Output returns the text of all runs so far, so the offset taken here cuts off what
        // earlier cases wrote.
        const long fromHere = std::ftell(_out);
        EXPECT_EQ(Run({u"cubestrip", StringFromBytes(path)}), EXIT_FAILED);
        EXPECT_EQ(Output().substr(fromHere),
                  "Loading \"" + path + "\"...\r\nImage must have 3:4 aspect ratio\r\n");
        EXPECT_EQ(PixmapBlocksAllocated(), blocks) << "a pixmap was made";
        EXPECT_EQ(PNGBytesAllocated(), pngBytes) << "libpng was set up";
        EXPECT_EQ(ReadFileBytes(path), c.file);
    }
}

// The program may tell why a save failed; the output naming the input is
// refused before the writer is asked.
TEST_F(RunTest, AFailedSaveLeavesItsReason)
{
    StartConverterUnits();
    TempDir dir;
    // With 3 by 4 pixels this is the smallest image of the required shape, so the run gets past
    // the shape check and reaches the save.
    const std::vector<uint8_t> cross = Bmp24(3, 4, [](int x, int y, uint8_t rgb[3]) {
        rgb[0] = uint8_t(x * 40);
        rgb[1] = uint8_t(y * 40);
        rgb[2] = 7;
    });
    WriteFileBytes(dir.File("a.bmp"), cross);
    WriteFileBytes(dir.File("b_strip.png"), cross);
    std::filesystem::create_directory(dir.File("a_strip.png"));
    std::error_code error;
    // The input "b" derives the output b_strip.png, which the hard link makes the same file under
    // another name. Comparing the paths as text would miss this, and the save would overwrite the
    // input.
    std::filesystem::create_hard_link(dir.File("b_strip.png"), dir.File("b"), error);
    if (error)
        GTEST_SKIP() << "no hard links here: " << error.message();

    EXPECT_EQ(Run({u"cubestrip", StringFromBytes(dir.File("b"))}), EXIT_FAILED);
    EXPECT_EQ(LastSaveFailure(), u"the output is the input file");
    EXPECT_EQ(ReadFileBytes(dir.File("b_strip.png")), cross);

    EXPECT_EQ(Run({u"cubestrip", StringFromBytes(dir.File("a.bmp"))}), EXIT_FAILED);
    EXPECT_FALSE(LastSaveFailure().empty()) << "the system's words for a folder in the way";

    // With the folder gone the same command succeeds, and the success must also clear the reason
    // left by the failure before.
    std::filesystem::remove(dir.File("a_strip.png"));
    EXPECT_EQ(Run({u"cubestrip", StringFromBytes(dir.File("a.bmp"))}), EXIT_OK);
    EXPECT_EQ(LastSaveFailure(), u"");
}

TEST(ConsoleWriter, EncodesEachUnitAndRaisesWhenOutputFails)
{
    FILE *out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    TConsoleWriter console(out);
    console.WriteLine(u"a\u00e9\u20ac\U0001F600");
    // Besides going back to the start, this writes out buffered text, which C requires between
    // writing to a stream and reading from it.
    std::rewind(out);
    char buf[64] = {};
    size_t n = std::fread(buf, 1, sizeof buf, out);
    std::fclose(out);
    // A surrogate pair becomes two three-byte sequences.
    EXPECT_EQ(std::string(buf, n), "a\xC3\xA9\xE2\x82\xAC\xED\xA0\xBD\xED\xB8\x80\r\n");

    // On Linux, writes to this device fail as if the disk were full. The C stream buffers the few
    // bytes of a line, so WriteLine can raise the exception only if it also flushes.
    FILE *full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    TConsoleWriter failing(full);
    EXPECT_THROW(failing.WriteLine(u"x"), TStreamWriteException);
    // Messages for people never end the run.
    TConsoleWriter bestEffort(full, TConsoleWriter::IGNORE_FAILURE);
    EXPECT_NO_THROW(bestEffort.WriteLine(u"x"));
    EXPECT_NO_THROW(bestEffort.WriteText(u"\rx"));
    std::fclose(full);
}

} // namespace
