// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

// The option form of the real program, run from a working folder of its own
// while the program lies elsewhere, as build scripts run it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ConverterTestSupport.h"
#include "ProgramRunner.h"
#include "TestPlatform.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

// The product is cut to eight bits, so the pattern wraps instead of saturating: pixel (2, 1) is
// 17, 16, 9, and red starts again after 256 columns. Neighbours in a row or column differ, so a
// shifted, mirrored or turned face changes the strip's bytes.
void TestColour(int x, int y, uint8_t rgb[3])
{
    rgb[0] = uint8_t(x * 7 + 3);
    rgb[1] = uint8_t(y * 5 + 11);
    rgb[2] = uint8_t((x ^ y) * 3);
}

// Lines for people end as the platform's text does.
std::string Eol() { return SystemTextIsUtf16() ? "\r\n" : "\n"; }

// Ends each usage error; the parameterised test below puts it between the case's own text and the
// line end.
const std::string kSeeHelp = "; see cubestrip --help";

// Keeps the program in _home and the images in _work, so a strip's place shows which folder a name
// was resolved against. GoogleTest builds a new fixture for each test, so no test sees the strips
// of another.
class OptionForm : public testing::Test {
  protected:
    void SetUp() override
    {
        _program = CopyProgram(_home.Path());
        // The sizes carry the cases: 12 x 16 is an upright cross with face edge 4, 30 x 40 one
        // with edge 10, which factor 4 does not divide, and 16 x 16 is no cross at all. sky.bmp
        // and sky.png differ only in extension, so their strips claim the same name.
        WriteFileBytes(Work("sky.bmp"), Bmp24(12, 16, TestColour));
        WriteFileBytes(Work("sky.png"), PngRgb(12, 16, TestColour));
        WriteFileBytes(Work("ten.bmp"), Bmp24(30, 40, TestColour));
        WriteFileBytes(Work("square.bmp"), Bmp24(16, 16, TestColour));
        fs::create_directories(_work.Path() / "out");
    }

    // Gives the test process a full path to a file in the working folder. Arguments for the
    // program are mostly bare names instead, which it has to resolve itself.
    std::string Work(const std::string &name) const { return _work.File(name); }

    // Starts the program with _work as its current folder. Tests that need a terminal or the
    // classic form set up their own ProgramRun.
    ProgramResult Run(const std::vector<std::string> &args)
    {
        ProgramRun how;
        how.workingDirectory = _work.Path().string();
        return RunProgram(_program, args, how);
    }

    TempDir _home;
    TempDir _work;
    std::string _program;
};

TEST_F(OptionForm, NamesResolveAgainstTheCurrentFolderAndStripsGoBesideTheirInputs)
{
    // The lone -- selects the option form without setting any option; the same name without it,
    // further down, gets the classic form.
    const ProgramResult r = Run({"--", "sky.bmp"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    const Picture strip = ReadPng(Work("sky_strip.png"));
    // Six faces of edge 12 / 3 = 4 side by side: 24 x 4.
    ASSERT_EQ(strip.width, 24);
    ASSERT_EQ(strip.height, 4);
    // The program's own folder holds only the program.
    EXPECT_EQ(FolderEntries(_home.Path()).size(), 1 + ProgramLibraries().size());
    // The same bytes as the classic form writes for that cross.
    WriteFileBytes(_home.File("sky.bmp"), Bmp24(12, 16, TestColour));
    // The classic form looks for a relative name in the program's own folder, even though the
    // current folder is _work and has a sky.bmp too. That is why its strip is read from _home, and
    // why the folder's entries had to be counted before this cross was put there.
    ProgramRun how;
    how.workingDirectory = _work.Path().string();
    ASSERT_EQ(RunProgram(_program, {"sky.bmp"}, how).status, 0);
    EXPECT_EQ(ReadFileBytes(_home.File("sky_strip.png")), ReadFileBytes(Work("sky_strip.png")));
}

TEST_F(OptionForm, OutputKinds)
{
    // The reference bytes for every sky strip below. The lambda uses EXPECT_EQ because ASSERT_EQ
    // returns without a value and would not compile in a function that returns one.
    const std::vector<uint8_t> classic = [&] {
        EXPECT_EQ(Run({"-q", "sky.bmp"}).status, 0);
        return ReadFileBytes(Work("sky_strip.png"));
    }();
    ASSERT_FALSE(classic.empty());
    struct Case {
        std::vector<std::string> args;
        std::string written; // under the working folder
    } cases[] = {
        {{"-o", "file.png", "sky.bmp"}, "file.png"},
        {{"--output=out/named.png", "sky.bmp"}, "out/named.png"},
        {{"-o", "out/", "sky.bmp"}, "out/sky_strip.png"},
        {{"-o", "out", "sky.bmp"}, "out/sky_strip.png"}, // an existing folder
        {{"-o", "out", "sky.bmp", "ten.bmp"}, "out/ten_strip.png"},
    };
    // The out folder is emptied before each case, so a strip left by the case before cannot pass
    // for a new one.
    for (const Case &c : cases) {
        fs::remove_all(_work.Path() / "out");
        fs::create_directories(_work.Path() / "out");
        const ProgramResult r = Run(c.args);
        EXPECT_EQ(r.status, 0) << c.written << r.err;
        EXPECT_EQ(r.out, "") << c.written;
        EXPECT_TRUE(FileExists(Work(c.written))) << c.written;
        // The ten strip comes from another cross, so only its presence is checked, not its bytes.
        if (c.written.find("ten") == std::string::npos) {
            EXPECT_EQ(ReadFileBytes(Work(c.written)), classic) << c.written;
        }
    }
    // Relies on the two-input case being last: out was emptied just before it, so this sky strip
    // can only come from that run.
    EXPECT_TRUE(FileExists(Work("out/sky_strip.png")));

    // Standard output carries the PNG and nothing else.
    const ProgramResult piped = Run({"-o", "-", "sky.bmp"});
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.err, "");
    // A PNG signature holds both CR LF and a bare LF, so any newline translation on standard
    // output would break this equality.
    EXPECT_EQ(std::vector<uint8_t>(piped.out.begin(), piped.out.end()), classic);
}

TEST_F(OptionForm, StatusOneWhenAnInputFailsAndTheOthersAreStillWritten)
{
    // A failing input stands before a good one twice, so both strips exist only if the run goes on
    // after each failure. Status 1 means that some input failed; 2 is kept for usage errors.
    const ProgramResult r = Run({"--", "missing.bmp", "sky.bmp", "square.bmp", "ten.bmp"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // Compared whole, so the failures must come in the order of the inputs and the two good inputs
    // must add nothing. A shape needs both divisions to agree: 12 x 16 gives 12 / 3 = 16 / 4 = 4,
    // while 16 x 16 gives 5 and 4 either way round.
    EXPECT_EQ(r.err,
              "cubestrip: missing.bmp: no such file" + Eol() +
                  "cubestrip: square.bmp: the image is 16 x 16 pixels, neither 3:4 nor 4:3: width / 3 gives "
                  "a face edge of 5 and height / 4 one of 4 for an upright cross; width / 4 gives 4 and "
                  "height / 3 gives 5 for a horizontal one" +
                  Eol());
    EXPECT_TRUE(FileExists(Work("sky_strip.png")));
    EXPECT_TRUE(FileExists(Work("ten_strip.png")));
    EXPECT_FALSE(FileExists(Work("square_strip.png")));
    EXPECT_FALSE(FileExists(Work("missing_strip.png")));
}

// One command line that must be refused before any work starts, with the exact text it must give.
struct UsageCase {
    const char *id;
    std::vector<std::string> args;
    std::string line; // without "cubestrip: " and the hint
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// UsageCase. Without it a failing case would be shown as raw bytes instead of its id.
void PrintTo(const UsageCase &c, std::ostream *os) { *os << c.id; }

// Adds the parameter to the OptionForm fixture. Each TEST_P makes a class derived from this one
// with a TestBody of its own, which replaces the empty one here.
class OptionFormUsage : public OptionForm, public testing::WithParamInterface<UsageCase> {
  protected:
    void SetUp() override { OptionForm::SetUp(); }
    void TestBody() override {}
};

TEST_P(OptionFormUsage, StatusTwoOneLineAndNothingReadOrWritten)
{
    const UsageCase &c = GetParam();
    // Taken after SetUp has written the images, so any later difference is the program's doing.
    // The out folder starts empty and is checked separately, since some cases name it as their
    // target.
    const std::vector<std::string> before = FolderEntries(_work.Path());
    const ProgramResult r = Run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "cubestrip: " + c.line + kSeeHelp + Eol());
    EXPECT_EQ(FolderEntries(_work.Path()), before);
    EXPECT_TRUE(FolderEntries(_work.Path() / "out").empty());
}

// Messages repeat an option as it was typed, so -f and --factor each have a case. The last three
// cases clash on output names: two extensions that give one strip, then ./ and x/../ as other
// spellings of the same place. No folder x exists, so the clash must be found from the names
// alone, and the message shows the later input's spelling.
INSTANTIATE_TEST_SUITE_P(
    Errors, OptionFormUsage,
    testing::Values(
        UsageCase{"UnknownOption", {"--frobnicate", "sky.bmp"}, "unknown option '--frobnicate'"},
        UsageCase{"FactorNotWhole", {"-f", "2x", "sky.bmp"}, "-f takes 1, 2, 4, 8, 16 or 32, not '2x'"},
        UsageCase{"FactorRefused", {"--factor=3", "sky.bmp"}, "--factor takes 1, 2, 4, 8, 16 or 32, not '3'"},
        UsageCase{"LayoutUnknown",
                  {"-l", "diagonal", "sky.bmp"},
                  "-l takes auto, vertical or horizontal, not 'diagonal'"},
        UsageCase{"NoInput", {"-q"}, "no input given"}, UsageCase{"OnlyTheEnd", {"--"}, "no input given"},
        UsageCase{"MissingValue", {"-q", "-o"}, "-o needs a value"},
        UsageCase{"OptionAfterAnInput",
                  {"-q", "sky.bmp", "-o", "x.png"},
                  "options come before the inputs: '-o' (put -- before an input whose name starts with -)"},
        UsageCase{"StdoutForTwo",
                  {"-o", "-", "sky.bmp", "ten.bmp"},
                  "-o - writes one strip, but there are 2 inputs"},
        UsageCase{"StdoutAndJson",
                  {"-o", "-", "--json", "sky.bmp"},
                  "-o - and --json would both write to standard output"},
        UsageCase{"OneFileForTwo",
                  {"-o", "strip.png", "sky.bmp", "ten.bmp"},
                  "-o names one file, but there are 2 inputs; end the name with / to name a folder"},
        UsageCase{"TwoStripsOneName",
                  {"-q", "sky.bmp", "sky.png"},
                  "sky.bmp and sky.png would both write sky_strip.png"},
        UsageCase{"OneInputTwice",
                  {"-o", "out/", "sky.bmp", "./sky.bmp"},
                  "sky.bmp and ./sky.bmp would both write out/sky_strip.png"},
        UsageCase{"TwoSpellingsOfOneName",
                  {"-q", "sky.bmp", "x/../sky.png"},
                  "sky.bmp and x/../sky.png would both write x/../sky_strip.png"}));

TEST_F(OptionForm, JsonLinesInTheOrderGiven)
{
    // A horizontal cross with face edge 16 / 4 = 4; at factor 2 its strip is 4 * 6 / 2 = 12 wide
    // and 2 high. ten.bmp gives 60 / 2 = 30 by 5.
    WriteFileBytes(Work("wide.bmp"), Bmp24(16, 12, TestColour));
    // The failing input is in the middle, so its line must keep its place between the two written
    // ones. It still names its output and factor, while everything that has to be read from the
    // image is null.
    const ProgramResult r = Run({"--json", "-f", "2", "ten.bmp", "missing.bmp", "wide.bmp"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(
        r.out,
        "{\"input\": \"ten.bmp\", \"output\": \"ten_strip.png\", \"width\": 30, \"height\": 5, \"edge\": 10, "
        "\"factor\": 2, \"layout\": \"vertical\", \"status\": \"written\", \"reason\": null}" +
            Eol() +
            "{\"input\": \"missing.bmp\", \"output\": \"missing_strip.png\", \"width\": null, \"height\": "
            "null, \"edge\": null, \"factor\": 2, \"layout\": null, \"status\": \"failed\", \"reason\": \"no "
            "such file\"}" +
            Eol() +
            "{\"input\": \"wide.bmp\", \"output\": \"wide_strip.png\", \"width\": 12, \"height\": 2, "
            "\"edge\": 4, \"factor\": 2, \"layout\": \"horizontal\", \"status\": \"written\", \"reason\": "
            "null}" +
            Eol());
    // With --json a failure is reported twice, in its JSON line and as plain text on standard
    // error.
    EXPECT_EQ(r.err, "cubestrip: missing.bmp: no such file" + Eol());
}

TEST_F(OptionForm, JsonEscapesNames)
{
    // No such file: the line still names it, and the strip it would have made.
    const ProgramResult r = Run({"--json", "a\"b\\c\t.bmp"});
    EXPECT_EQ(r.status, 1);
    // The backslash reads as a separator in the strip's name, as everywhere.
    EXPECT_EQ(
        r.out.rfind("{\"input\": \"a\\\"b\\\\c\\u0009.bmp\", \"output\": \"a\\\"b/c\\u0009_strip.png\", ", 0),
        0u)
        << r.out;
}

TEST_F(OptionForm, DryRunSaysWhatItWouldWriteAndWritesNothing)
{
    // One snapshot serves all three dry runs; it is compared after the last, so a file left by any
    // of them shows.
    const std::vector<std::string> before = FolderEntries(_work.Path());
    // Edge 10 at factor 4 gives 60 / 4 = 15 by 10 / 4 = 2, edge 4 gives 6 by 1. The plan goes to
    // standard error, leaving standard output free for JSON, and the warning about spare columns
    // does not appear in a dry run.
    const ProgramResult said = Run({"-n", "-f", "4", "ten.bmp", "sky.bmp"});
    EXPECT_EQ(said.status, 0);
    EXPECT_EQ(said.out, "");
    EXPECT_EQ(said.err, "cubestrip: ten.bmp: would write ten_strip.png, 15 x 2 pixels" + Eol() +
                            "cubestrip: sky.bmp: would write sky_strip.png, 6 x 1 pixels" + Eol());
    // -q drops the plan lines but not the JSON, which is output the caller asked for.
    const ProgramResult json = Run({"-n", "-q", "--json", "sky.bmp"});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.err, "");
    EXPECT_NE(json.out.find("\"status\": \"planned\""), std::string::npos) << json.out;
    // A dry run still has to look at the image: a shape that cannot be converted gives status 1
    // here as in a real run.
    const ProgramResult failing = Run({"-n", "square.bmp"});
    EXPECT_EQ(failing.status, 1);
    EXPECT_EQ(FolderEntries(_work.Path()), before);
}

TEST_F(OptionForm, QuietLeavesOnlyFailures)
{
    // The strip is 60 / 4 = 15 columns wide, but six faces of 10 / 4 = 2 columns fill only 12,
    // which leaves 3.
    const std::string warning =
        "cubestrip: ten_strip.png: warning: the face edge (10) is not a multiple of the factor "
        "(4): the strip is 15 x 2 pixels and 3 columns belong to no face" +
        Eol();
    const ProgramResult loud = Run({"-f", "4", "ten.bmp"});
    EXPECT_EQ(loud.status, 0);
    EXPECT_EQ(loud.err, warning);
    // The same conversion as before, so the warning would be due again; only the failure may
    // remain.
    const ProgramResult quiet = Run({"-q", "-f", "4", "ten.bmp", "missing.bmp"});
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.err, "cubestrip: missing.bmp: no such file" + Eol());
}

// The upright cross a horizontal one folds into: every cell in its place but
// the right-hand cell of the middle row, which goes below, turned by a half.
ColourAt Folded(const ColourAt &horizontal, int edge)
{
    // Captures by value because the returned function is used after the arguments of this call are
    // gone.
    return [horizontal, edge](int x, int y, uint8_t rgb[3]) {
        // The upright cross is only 3 * edge wide, so this branch never reaches the right-hand
        // cell, which starts at column 3 * edge.
        if (y < 3 * edge) {
            horizontal(x, y, rgb);
        } else if (x >= edge && x < 2 * edge) {
            // Both coordinates are mirrored within the cell, which makes the half turn. With edge
            // 4, pixel (4, 12), the top left of the lowest cell, reads (15, 7), the bottom right
            // of the right-hand cell.
            horizontal(3 * edge + (edge - 1 - x % edge), edge + (edge - 1 - y % edge), rgb);
        } else {
            // The two corners beside the lowest cell belong to no face, so their colour cannot
            // reach the strip.
            rgb[0] = rgb[1] = rgb[2] = 0;
        }
    };
}

TEST_F(OptionForm, AHorizontalCrossGivesTheStripOfTheUprightOneItFoldsInto)
{
    // Edge 4 is divisible by all three factors; edge 10 is not divisible by 4, so there each strip
    // pixel stands for 10 / 2 = 5 face pixels a side and the sampling of uneven blocks is compared
    // too.
    for (int edge : {4, 10}) {
        const std::string wide = "wide" + std::to_string(edge) + ".bmp";
        const std::string tall = "tall" + std::to_string(edge) + ".bmp";
        WriteFileBytes(Work(wide), Bmp24(4 * edge, 3 * edge, TestColour));
        WriteFileBytes(Work(tall), Bmp24(3 * edge, 4 * edge, Folded(TestColour, edge)));
        for (const char *factor : {"1", "2", "4"})
            for (const std::vector<std::string> &style : {std::vector<std::string>{},
                                                          {"--filter", "box"},
                                                          {"--linear"},
                                                          {"--filter=box", "--linear"}}) {
                std::vector<std::string> args = {"-q", "-f", factor};
                args.insert(args.end(), style.begin(), style.end());
                std::vector<std::string> horizontal = args, upright = args;
                // Options have to come before the input, so the name goes last. The horizontal run
                // fixes its layout, while the upright one leaves it to be detected.
                horizontal.insert(horizontal.end(), {"-l", "horizontal", "-o", "h.png", wide});
                upright.insert(upright.end(), {"-o", "v.png", tall});
                // h.png and v.png are reused in every round; stopping on a bad status keeps files
                // of an earlier round from being compared.
                ASSERT_EQ(Run(horizontal).status, 0) << wide << " " << factor;
                ASSERT_EQ(Run(upright).status, 0) << tall << " " << factor;
                const std::vector<uint8_t> h = ReadFileBytes(Work("h.png"));
                EXPECT_FALSE(h.empty());
                EXPECT_EQ(h, ReadFileBytes(Work("v.png")))
                    << "edge " << edge << " factor " << factor << " options " << style.size();
            }
    }
    // Each fixed layout refuses the other shape; the classic form reads upright crosses only.
    EXPECT_EQ(Run({"-l", "vertical", "wide4.bmp"}).status, 1);
    EXPECT_EQ(Run({"-l", "horizontal", "tall4.bmp"}).status, 1);
    ProgramRun how;
    how.workingDirectory = _work.Path().string();
    // The path is absolute because the classic form would look for a relative one beside the
    // program. Its refusal goes to standard output, with CR LF on every platform.
    EXPECT_EQ(RunProgram(_program, {Work("wide4.bmp")}, how).out,
              "Loading \"" + EchoedName(Work("wide4.bmp")) + "\"...\r\nImage must have 3:4 aspect ratio\r\n");
}

// Every 2 x 2 cell holds red 0, 0 over 255, 255; green 10, 200 over 200, 10;
// blue 50, 100 over 50, 100, so each face shrunk by 2 is one pixel whatever
// its turn.
void Checkered(int x, int y, uint8_t rgb[3])
{
    // The pattern repeats every two pixels and the faces start at even coordinates, so a face of
    // edge 2 holds exactly one full cell.
    rgb[0] = y % 2 ? 255 : 0;
    rgb[1] = (x + y) % 2 ? 200 : 10;
    rgb[2] = x % 2 ? 100 : 50;
}

TEST_F(OptionForm, ShrinkFiltersGiveTheValuesWorkedOutByHand)
{
    // 6 x 8 gives edge 2, so at factor 2 each face becomes one pixel and the strip is 6 x 1. The
    // middle 2 x 2 is then the whole block: both filters average the same four pixels and differ
    // only in rounding, as red shows with 510 / 4 = 127.5 becoming 127 or 128.
    WriteFileBytes(Work("check.bmp"), Bmp24(6, 8, Checkered));
    struct Case {
        std::vector<std::string> style;
        uint8_t rgb[3];
    } cases[] = {
        // The mean of the middle 2 x 2, truncated: 510 / 4, 420 / 4, 300 / 4.
        {{}, {127, 105, 75}},
        // Rounded to nearest: (510 + 2) / 4.
        {{"--filter", "box"}, {128, 105, 75}},
        // In linear light: red (0 + 1) / 2 = 0.5 is 187.5 back on the sRGB
        // curve, green (0.00304 + 0.57758) / 2 is 146.7, blue 79.7.
        {{"--linear"}, {188, 147, 80}},
        {{"--filter", "box", "--linear"}, {188, 147, 80}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"-f", "2", "-o", "check.png"};
        args.insert(args.end(), c.style.begin(), c.style.end());
        args.push_back("check.bmp");
        const ProgramResult r = Run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const Picture strip = ReadPng(Work("check.png"));
        ASSERT_EQ(strip.width, 6);
        ASSERT_EQ(strip.height, 1);
        // One pixel per face: the same colour in all six shows that no face's turn changes its
        // mean.
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(strip.At(x, 0)[0], c.rgb[0]) << c.style.size() << " face " << x;
            EXPECT_EQ(strip.At(x, 0)[1], c.rgb[1]) << c.style.size() << " face " << x;
            EXPECT_EQ(strip.At(x, 0)[2], c.rgb[2]) << c.style.size() << " face " << x;
            EXPECT_EQ(strip.At(x, 0)[3], 255);
        }
    }
}

TEST_F(OptionForm, StripsMadeSideBySideEqualSingleRuns)
{
    std::vector<std::string> names;
    // The edges run from 4 to 24 in steps of 4, so each strip has a size of its own and strips
    // swapped between jobs could not compare equal. All are even, so factor 2 leaves no spare
    // columns.
    for (int k = 0; k < 6; ++k) {
        names.push_back("sky" + std::to_string(k) + ".tga");
        WriteFileBytes(Work(names.back()), Tga32(12 * (k + 1), 16 * (k + 1), TestColour));
    }
    std::vector<std::vector<uint8_t>> alone;
    for (const std::string &name : names) {
        ASSERT_EQ(Run({"-j", "1", "-f", "2", "--filter", "box", name}).status, 0) << name;
        // Cutting four characters removes ".tga", which leaves the stem the strip is named after.
        alone.push_back(ReadFileBytes(Work(name.substr(0, name.size() - 4) + "_strip.png")));
    }
    // Writing to out/ keeps these strips apart from the single runs' strips, which lie beside the
    // inputs.
    std::vector<std::string> args = {"-j", "6", "-f", "2", "--filter", "box", "-o", "out/"};
    args.insert(args.end(), names.begin(), names.end());
    const ProgramResult r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    for (size_t k = 0; k < names.size(); ++k)
        EXPECT_EQ(ReadFileBytes(Work("out/" + names[k].substr(0, names[k].size() - 4) + "_strip.png")),
                  alone[k])
            << names[k];
}

TEST_F(OptionForm, OneProgressLineForTheWholeRunOnATerminal)
{
    ProgramRun how;
    how.workingDirectory = _work.Path().string();
    how.errorOnTerminal = true;
    // Not every system can give the program a terminal for standard error; the reason then becomes
    // the skip message.
    const std::string unsupported = ProgramRunUnsupported(how);
    if (!unsupported.empty())
        GTEST_SKIP() << unsupported;
    // Neither cross alone is large enough for a line; the two together are.
    WriteFileBytes(Work("big1.bmp"), Bmp24(1500, 2000, TestColour));
    WriteFileBytes(Work("big2.bmp"), Bmp24(1500, 2000, TestColour));
    // One job at a time fixes the order, so the missing file is met after both crosses and its
    // message can be required to come last.
    const ProgramResult r = RunProgram(_program, {"-j", "1", "big1.bmp", "big2.bmp", "missing.bmp"}, how);
    EXPECT_EQ(r.status, 1);
    ASSERT_FALSE(r.err.empty());
    // The line is erased before the failure, which stands whole on a line of
    // its own, the last.
    const std::string failure = "cubestrip: missing.bmp: no such file";
    // The carriage return before the message shows that the cursor went back to the start of the
    // line first.
    const size_t at = r.err.find("\r" + failure);
    ASSERT_NE(at, std::string::npos) << r.err;
    const size_t after = at + 1 + failure.size();
    const std::string end = r.err.substr(after);
    // A terminal may turn LF into CR LF on its way out, so both endings are accepted.
    EXPECT_TRUE(end == Eol() || end == "\r\n") << r.err;
    EXPECT_EQ(r.err.find(failure), r.err.rfind(failure));
    // Starting at -1 lets a first report of 0 percent pass the comparison below.
    int shown = 0, last = -1;
    for (size_t at = 0; at < r.err.size();) {
        // Each redraw ends at a carriage return or line feed. When none is left the search gives
        // npos, which is cut to the text's length so that the loop ends after the last piece.
        const size_t end = std::min(r.err.find_first_of("\r\n", at), r.err.size());
        const std::string piece = r.err.substr(at, end - at);
        at = end + 1;
        // Pieces that are empty or only spaces come from erasing the line or from CR LF pairs and
        // carry no percentage.
        if (piece.find_first_not_of(' ') == std::string::npos || piece == failure)
            continue;
        ASSERT_EQ(piece.rfind("cubestrip: working ", 0), 0u) << piece;
        // "cubestrip: working " is 19 characters long, so the number starts there, and stoi stops
        // at the first character after its digits.
        const int percent = std::stoi(piece.substr(19));
        // Repeats are allowed but steps back are not: a percentage that began again with the
        // second cross would fail here.
        EXPECT_GE(percent, last) << piece;
        EXPECT_LE(percent, 100);
        last = percent;
        ++shown;
    }
    // Without this, a run that drew no progress at all would pass, since the loop would have
    // checked nothing.
    EXPECT_GT(shown, 0);
    EXPECT_TRUE(FileExists(Work("big2_strip.png")));
}

TEST_F(OptionForm, HelpAndVersionAnswerOnStandardOutput)
{
    // -q does not silence help, which is the answer asked for and not a message about the run.
    const ProgramResult help = Run({"-q", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    for (const char *part :
         {"cubestrip [OPTIONS] [--] INPUT...", "--output", "--factor", "--layout", "--filter", "--linear",
          "--jobs", "--dry-run", "--quiet", "--json", "2 for a usage error"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    // Line ends must match the platform: CR LF where system text is UTF-16 and none elsewhere.
    EXPECT_EQ(help.out.find("\r\n") != std::string::npos, SystemTextIsUtf16());
    // A valid input follows the option, and the check for its strip below shows that the program
    // answers and stops without converting it.
    const ProgramResult version = Run({"--version", "sky.bmp"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind(std::string("cubestrip ") + CS_VERSION, 0), 0u) << version.out;
    EXPECT_FALSE(FileExists(Work("sky_strip.png")));
}

TEST_F(OptionForm, WildcardsAreExpandedWhereTheShellLeavesThemToTheProgram)
{
    if (!SystemTextIsUtf16())
        GTEST_SKIP() << "POSIX shells expand wildcards; the program takes a name as it is";
    // *.bmp also matches square.bmp, which is no cross, so the run has two failures: that one and
    // the pattern that matches nothing.
    const ProgramResult r = Run({"--json", "-n", "-q", "*.bmp", "nomatch*.bmp"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\"input\": \"sky.bmp\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"input\": \"ten.bmp\""), std::string::npos) << r.out;
    // The pattern must not take in the PNG. The planned output sky_strip.png does not contain this
    // text, so only an input of that name could trip the check.
    EXPECT_EQ(r.out.find("sky.png"), std::string::npos) << r.out;
    // With -q the plan lines for sky.bmp and ten.bmp are gone, which leaves the two failures in
    // the order of the patterns.
    EXPECT_EQ(r.err,
              "cubestrip: square.bmp: the image is 16 x 16 pixels, neither 3:4 nor 4:3: width / 3 gives "
              "a face edge of 5 and height / 4 one of 4 for an upright cross; width / 4 gives 4 and "
              "height / 3 gives 5 for a horizontal one" +
                  Eol() + "cubestrip: nomatch*.bmp: no file matches this name" + Eol());
}

} // namespace
