// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ConverterTestSupport.h"
#include "TestPlatform.h"
#include "TestSupport.h"
#include "codecs/PngAllocationCount.h"
#include "pixmap/PixmapBlockCount.h"
#include "program/Run.h"
#include "tests/fixtures/ImageFiles.h"

using namespace cubestrip;

namespace {

// The run, writing to temporary C streams.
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

    // args includes the program name as its first element, as a command line does. Each call makes
    // new writers on the same two streams, so the text of several runs in one test adds up.
    int Run(const std::vector<TString> &args, const TString &startFolder = TString())
    {
        TConsoleWriter console(_out);
        TConsoleWriter errors(_err, TConsoleWriter::IGNORE_FAILURE, TConsoleWriter::PAIRS_JOINED);
        return RunConverter(ParseCommandLine(args), startFolder, console, errors);
    }

    static std::string Text(FILE *file)
    {
        std::fflush(file);
        // Reads from the start, so every call returns all text since SetUp. It stops at the end of
        // the stream, where the next run goes on writing and where std::ftell gives the offset at
        // which that run's text will begin.
        std::rewind(file);
        std::string text;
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
    // The path is empty here, yet the factor is what gets reported. In the next run "$11" is read
    // as hexadecimal, 1 * 16 + 1 = 17, and the message shows it in decimal; no "Loading" line
    // comes before it.
    EXPECT_EQ(Run({u"cubestrip", u"", u"-2"}), EXIT_FAILED);
    EXPECT_EQ(Run({u"cubestrip", u"x.bmp", u"$11"}), EXIT_FAILED);
    EXPECT_EQ(Output(), "Invalid rescale factor -2\r\nInvalid rescale factor 17\r\n");
}

TEST_F(RunTest, EmptyPathEndsWithAReasonForPeopleOnly)
{
    // Neither run prints a "Loading" line, so standard output stays empty. The factor 4 of the
    // second run is accepted and changes nothing about the outcome.
    EXPECT_EQ(Run({u"cubestrip", u""}), EXIT_FAILED);
    EXPECT_EQ(Run({u"cubestrip", u"", u"4"}), EXIT_FAILED);
    EXPECT_EQ(Output(), "");
    EXPECT_EQ(Errors(), "cubestrip: '': the input name is empty\r\n"
                        "cubestrip: '': the input name is empty\r\n");
}

// Scripts get each character of the name as UTF-8, as they always have;
// people get the name itself: where names are bytes, their own UTF-8 and
// bytes that are none escaped; where they are UTF-16, its characters.
TEST_F(RunTest, EchoesHighBytesOfThePathAsUtf8ForScriptsAndAsTheNameForPeople)
{
    EXPECT_EQ(Run({u"cubestrip", StringFromBytes("/nonexistent/\xE9.bmp")}), EXIT_FAILED);
    EXPECT_EQ(Run({u"cubestrip", StringFromBytes("/nonexistent/\xC3\xA9.bmp")}), EXIT_FAILED);
    // Each byte of the name counts as one character: E9 becomes U+00E9, written C3 A9, while the
    // bytes C3 A9 become U+00C3 and U+00A9, written C3 83 C2 A9.
    EXPECT_EQ(Output(), "Loading \"/nonexistent/\xC3\xA9.bmp\"...\r\nFailed to load image.\r\n"
                        "Loading \"/nonexistent/\xC3\x83\xC2\xA9.bmp\"...\r\nFailed to load image.\r\n");
    // With byte names, a lone E9 is not valid UTF-8 and is shown as the octal escape \351 (3 * 64
    // + 5 * 8 + 1 = 233 = 0xE9) in shell quoting, while C3 A9 is valid and passes through
    // unchanged.
    if (SystemTextIsUtf16())
        EXPECT_EQ(Errors(), "cubestrip: /nonexistent/\xC3\xA9.bmp: no such file\r\n"
                            "cubestrip: /nonexistent/\xC3\x83\xC2\xA9.bmp: no such file\r\n");
    else
        EXPECT_EQ(Errors(), "cubestrip: '/nonexistent/'$'\\351''.bmp': no such file\r\n"
                            "cubestrip: /nonexistent/\xC3\xA9.bmp: no such file\r\n");
}

// Inputs whose headers already rule out a cross: the run reports the shape
// without decoding a pixel, whatever the format.
TEST_F(RunTest, AWrongShapeIsReportedFromTheHeaderAlone)
{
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
        // The counters are compared with their values just before the run, not with zero, because
        // earlier work in the same process may have raised them.
        const long long blocks = PixmapBlocksAllocated();
        const long long pngBytes = PNGBytesAllocated();
        const long fromHere = std::ftell(_out);
        EXPECT_EQ(Run({u"cubestrip", StringFromBytes(path)}), EXIT_FAILED);
        EXPECT_EQ(Output().substr(fromHere),
                  "Loading \"" + EchoedName(path) + "\"...\r\nImage must have 3:4 aspect ratio\r\n");
        EXPECT_EQ(PixmapBlocksAllocated(), blocks) << "a pixmap was made";
        EXPECT_EQ(PNGBytesAllocated(), pngBytes) << "libpng was set up";
        EXPECT_EQ(ReadFileBytes(path), c.file);
    }
}

// A failed save is followed by its reason for people; the output naming the
// input is refused before the writer is asked.
TEST_F(RunTest, AFailedSaveTellsItsReason)
{
    TempDir dir;
    const std::vector<uint8_t> cross = Bmp24(3, 4, [](int x, int y, uint8_t rgb[3]) {
        rgb[0] = uint8_t(x * 40);
        rgb[1] = uint8_t(y * 40);
        rgb[2] = 7;
    });
    WriteFileBytes(dir.File("a.bmp"), cross);
    // The input "b" leads to the output "b_strip.png", and the hard link makes both names one
    // file. The paths differ, so comparing them as text would not reveal that the strip would
    // overwrite its own input.
    WriteFileBytes(dir.File("b_strip.png"), cross);
    std::filesystem::create_directory(dir.File("a_strip.png"));
    std::error_code error;
    std::filesystem::create_hard_link(dir.File("b_strip.png"), dir.File("b"), error);
    if (error)
        GTEST_SKIP() << "no hard links here: " << error.message();
    // The run names the strip with slashes only.
    const auto output = [&](const char *name) {
        std::string path = dir.File(name);
        for (char &c : path)
            if (c == '\\')
                c = '/';
        return path;
    };

    EXPECT_EQ(Run({u"cubestrip", StringFromBytes(dir.File("b"))}), EXIT_FAILED);
    EXPECT_EQ(Output(), "Loading \"" + EchoedName(dir.File("b")) + "\"...\r\nFailed to save file \"" +
                            EchoedName(output("b_strip.png")) + "\".\r\n");
    EXPECT_EQ(Errors(), "cubestrip: " + output("b_strip.png") + ": the output is the input file\r\n");
    // The bytes must be unchanged, which shows that the refusal came before anything was written
    // over the input.
    EXPECT_EQ(ReadFileBytes(dir.File("b_strip.png")), cross);

    long fromHere = std::ftell(_err);
    EXPECT_EQ(Run({u"cubestrip", StringFromBytes(dir.File("a.bmp"))}), EXIT_FAILED);
    const std::string prefix = "cubestrip: " + output("a_strip.png") + ": ";
    const std::string said = Errors().substr(fromHere);
    EXPECT_EQ(said.rfind(prefix, 0), 0u) << said;
    // The 2 stands for the closing "\r\n", so at least one character of reason must follow the
    // prefix. The wording belongs to the system and is not compared.
    EXPECT_GT(said.size(), prefix.size() + 2) << "the system's words for a folder in the way";

    // This removes the folder only if it is empty and throws otherwise, so the failed save must
    // have left nothing inside. The same input then converts, which ties the earlier failure to
    // the folder alone.
    std::filesystem::remove(dir.File("a_strip.png"));
    fromHere = std::ftell(_err);
    EXPECT_EQ(Run({u"cubestrip", StringFromBytes(dir.File("a.bmp"))}), EXIT_OK);
    EXPECT_EQ(Errors().substr(fromHere), "");
    EXPECT_TRUE(FileExists(dir.File("a_strip.png")));
}

// The folder the program was started from is what the hint after a missing
// relative input names; without one there is no hint.
TEST_F(RunTest, AMissingRelativeInputPointsToTheStartFolder)
{
    TempDir dir;
    const std::string name = "cubestrip-run-test-elsewhere.bmp";
    // Two bytes are enough, as the file only has to exist: the run reports the relative name as
    // missing and never loads this one.
    WriteFileBytes(dir.File(name), {'B', 'M'});
    ASSERT_FALSE(FileExists(name)) << "the name must be missing from the working directory";
    const TString startFolder = StringFromBytes(dir.Path().string());

    EXPECT_EQ(Run({u"cubestrip", StringFromBytes(name)}, startFolder), EXIT_FAILED);
    const std::string hint = "; to convert the one in " + dir.Path().string() + ", give its full path: ";
    std::string said = Errors();
    EXPECT_NE(said.find(hint), std::string::npos) << said;
    // The last occurrence of the name must sit right before the final "\r\n", so the message ends
    // with the full path it suggests.
    EXPECT_EQ(said.rfind(name + "\r\n"), said.size() - name.size() - 2) << said;

    const long fromHere = std::ftell(_err);
    // The same missing name without a start folder: the file still exists in the temporary folder,
    // but the run has no folder to point to and the hint must be absent.
    EXPECT_EQ(Run({u"cubestrip", StringFromBytes(name)}), EXIT_FAILED);
    said = Errors().substr(fromHere);
    EXPECT_EQ(said.find("; to convert"), std::string::npos) << said;
    EXPECT_EQ(said.rfind("cubestrip: " + name + ": no such file in the program's folder ", 0), 0u) << said;
}

} // namespace
