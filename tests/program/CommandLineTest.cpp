// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/CommandLine.h"

using namespace cubestrip;

namespace {

struct FactorCase {
    const char16_t *text;
    int value;
};

class ReadFactorTest : public testing::TestWithParam<FactorCase> {};

TEST_P(ReadFactorTest, ReadsTheValue)
{
    EXPECT_EQ(ReadFactor(GetParam().text), GetParam().value) << BytesFromString(GetParam().text);
}

// A number is expected to be read as far as it goes: "4.5" gives 4, and "%102" stops at the 2,
// leaving binary 10, which is 2. A dollar sign marks hexadecimal, and a leading zero doesn't mean
// octal. Values wrap at 32 bits: 4294967298 is 2^32 + 2 and gives 2, while 2147483648 becomes the
// lowest int. The no-break space isn't skipped as the other blanks are, so the last case gives 0.
INSTANTIATE_TEST_SUITE_P(Texts, ReadFactorTest,
                         testing::Values(FactorCase{u"2", 2}, FactorCase{u"2x", 2}, FactorCase{u"4.5", 4},
                                         FactorCase{u" 8", 8}, FactorCase{u"\t\n\v\f\r 16", 16},
                                         FactorCase{u"+16", 16}, FactorCase{u"-2", -2}, FactorCase{u"0", 0},
                                         FactorCase{u"abc", 0}, FactorCase{u"", 0}, FactorCase{u"+", 0},
                                         FactorCase{u"- 4", 0}, FactorCase{u"$10", 16},
                                         FactorCase{u"$fF", 255}, FactorCase{u"%100", 4},
                                         FactorCase{u"%102", 2}, FactorCase{u"$11", 17}, FactorCase{u"08", 8},
                                         FactorCase{u"4294967298", 2},
                                         FactorCase{u"2147483648", -2147483647 - 1}, FactorCase{u"-$10", -16},
                                         FactorCase{u"\u00a08", 0}));

TEST(IsAcceptedFactor, TakesThePowersOfTwoUpTo32)
{
    for (int factor : {1, 2, 4, 8, 16, 32})
        EXPECT_TRUE(IsAcceptedFactor(factor)) << factor;
    // 64 is a power of two beyond the range, and the lowest int has a single bit set, so a test of
    // the bits alone would not be enough to turn both away.
    for (int factor : {0, -1, -2, 3, 6, 31, 64, -2147483647 - 1})
        EXPECT_FALSE(IsAcceptedFactor(factor)) << factor;
}

// One argument list, with the program's name first as in argv, and the fields expected from it.
// factorText holds the factor as typed and factor the number read from it, so a missing factor (1)
// and an empty one (0) stay apart even though both texts are empty.
struct ParseCase {
    std::vector<TString> args;
    TString input;
    TCommandLine::TOption option;
    TString factorText;
    int factor;
    // The arguments after the factor, in their order and with empty ones kept.
    std::vector<TString> extra;
};

class ParseCommandLineTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandLineTest, SplitsTheArguments)
{
    const ParseCase &c = GetParam();
    const TCommandLine line = ParseCommandLine(c.args);
    // The strings are compared as bytes, which lets a failure print them as readable text.
    EXPECT_EQ(BytesFromString(line.input), BytesFromString(c.input));
    EXPECT_EQ(line.option, c.option);
    EXPECT_EQ(BytesFromString(line.factorText), BytesFromString(c.factorText));
    EXPECT_EQ(line.factor, c.factor);
    EXPECT_EQ(line.extra, c.extra);
    // The default input is told from one given, even one given as the default.
    EXPECT_EQ(line.inputGiven, c.args.size() >= 2);
}

// The second argument is the input and the third the factor. In the last case sky.bmp is the
// input, $10 reads as 16, and x and the empty text are left over. A list without even a program
// name must give the same defaults as one with the name alone. An option also stays in input as
// typed.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ParseCommandLineTest,
    testing::Values(
        ParseCase{{u"cubestrip"}, u"Atmosphere.bmp", TCommandLine::NO_OPTION, u"", 1, {}},
        ParseCase{{}, u"Atmosphere.bmp", TCommandLine::NO_OPTION, u"", 1, {}},
        ParseCase{{u"cubestrip", u"sky.tga"}, u"sky.tga", TCommandLine::NO_OPTION, u"", 1, {}},
        ParseCase{{u"cubestrip", u"Atmosphere.bmp"}, u"Atmosphere.bmp", TCommandLine::NO_OPTION, u"", 1, {}},
        ParseCase{{u"cubestrip", u""}, u"", TCommandLine::NO_OPTION, u"", 1, {}},
        ParseCase{{u"cubestrip", u"--help"}, u"--help", TCommandLine::HELP, u"", 1, {}},
        ParseCase{{u"cubestrip", u"-h"}, u"-h", TCommandLine::HELP, u"", 1, {}},
        ParseCase{{u"cubestrip", u"--version"}, u"--version", TCommandLine::VERSION, u"", 1, {}},
        // An option only as the only argument, and only spelled exactly so.
        ParseCase{{u"cubestrip", u"--help", u"2"}, u"--help", TCommandLine::NO_OPTION, u"2", 2, {}},
        ParseCase{{u"cubestrip", u"--HELP"}, u"--HELP", TCommandLine::NO_OPTION, u"", 1, {}},
        ParseCase{{u"cubestrip", u"-version"}, u"-version", TCommandLine::NO_OPTION, u"", 1, {}},
        // A factor given empty reads as 0, which the run refuses; none at all is 1.
        ParseCase{{u"cubestrip", u"sky.bmp", u""}, u"sky.bmp", TCommandLine::NO_OPTION, u"", 0, {}},
        ParseCase{{u"cubestrip", u"sky.bmp", u"$10", u"x", u""},
                  u"sky.bmp",
                  TCommandLine::NO_OPTION,
                  u"$10",
                  16,
                  {u"x", u""}}));

TEST(LooksLikeOption, ADashOrOnWindowsSlashQuestionMark)
{
    const TPathStyle posix = TPathStyle::Posix, windows = TPathStyle::Windows;
    // A leading dash is enough under either style, even alone or before a name that is no known
    // option.
    for (const char16_t *text : {u"-", u"--", u"-V", u"--verbose"}) {
        EXPECT_TRUE(LooksLikeOption(text, posix)) << BytesFromString(text);
        EXPECT_TRUE(LooksLikeOption(text, windows)) << BytesFromString(text);
    }
    EXPECT_TRUE(LooksLikeOption(u"/?", windows));
    // On POSIX "/?" is a file in the root folder.
    EXPECT_FALSE(LooksLikeOption(u"/?", posix));
    // Tested with the Windows style, which accepts more: a dash inside a name, a slash before
    // another letter and a bare question mark must still not count.
    for (const char16_t *text : {u"", u"sky.bmp", u"a-b.bmp", u"/h", u"?"})
        EXPECT_FALSE(LooksLikeOption(text, windows)) << BytesFromString(text);
}

} // namespace
