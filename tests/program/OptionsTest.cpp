// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/Options.h"

using namespace cubestrip;

namespace {

// Argument lists are built here with the program name in front, as main receives them, and handed
// to the two steps of reading a command line. IsOptionForm first tells whether a line is in the
// option form at all, and ParseOptionLine then turns it into either a filled TOptionLine or a
// reason for refusing it. Accepted lines are checked field by field, and refused ones go through a
// table of arguments and exact messages.
std::vector<TString> Args(std::vector<TString> rest)
{
    rest.insert(rest.begin(), u"cubestrip");
    return rest;
}

TEST(IsOptionForm, TheFirstArgumentDecides)
{
    // rest leaves out the program name. A lone - and an empty argument count as names, and an
    // option after a name changes nothing: sky.bmp -f stays in the classic form.
    struct Case {
        std::vector<TString> rest;
        bool option;
    } cases[] = {
        {{}, false},
        {{u"sky.bmp"}, false},
        {{u"sky.bmp", u"-f"}, false},
        {{u"-"}, false},
        {{u"-", u"2"}, false},
        {{u""}, false},
        // Alone, these keep the classic form's answer.
        {{u"--help"}, false},
        {{u"-h"}, false},
        {{u"--version"}, false},
        {{u"--help", u"2"}, true},
        {{u"--version", u"sky.bmp"}, true},
        {{u"--"}, true},
        {{u"--", u"sky.bmp"}, true},
        {{u"-q", u"sky.bmp"}, true},
        {{u"-x"}, true},
    };
    for (const Case &c : cases) {
        // Joins the arguments for the failure message, since the loop would otherwise not tell
        // which case failed.
        std::string shown;
        for (const TString &a : c.rest)
            shown += BytesFromString(a) + " ";
        EXPECT_EQ(IsOptionForm(Args(c.rest)), c.option) << shown;
    }
}

TEST(ParseOptionLine, ReadsEveryOptionInBothSpellings)
{
    // Here each value is an argument of its own, after a long name too, as in --filter box. The
    // list below joins values with = and ends its options with --, and both must give the same
    // line.
    const TResult<TOptionLine> shortForm =
        ParseOptionLine(Args({u"-o", u"out/", u"-f", u"4", u"-l", u"horizontal", u"--filter", u"box",
                              u"--linear", u"-j", u"3", u"-n", u"-q", u"--json", u"a.bmp", u"b.png"}));
    ASSERT_TRUE(shortForm) << BytesFromString(shortForm.Reason());
    const TResult<TOptionLine> longForm = ParseOptionLine(
        Args({u"--output=out/", u"--factor=4", u"--layout=horizontal", u"--filter=box", u"--linear",
              u"--jobs=3", u"--dry-run", u"--quiet", u"--json", u"--", u"a.bmp", u"b.png"}));
    ASSERT_TRUE(longForm) << BytesFromString(longForm.Reason());
    for (const TOptionLine *line : {&*shortForm, &*longForm}) {
        EXPECT_EQ(line->answer, TOptionLine::CONVERT);
        EXPECT_TRUE(line->outputGiven);
        EXPECT_EQ(line->output, u"out/");
        EXPECT_EQ(line->factor, 4);
        EXPECT_EQ(line->layout, TCrossLayout::Horizontal);
        EXPECT_EQ(line->filter, TShrinkFilter::Box);
        EXPECT_TRUE(line->linear);
        EXPECT_EQ(line->jobs, 3);
        EXPECT_TRUE(line->dryRun);
        EXPECT_TRUE(line->quiet);
        EXPECT_TRUE(line->json);
        EXPECT_EQ(line->inputs, (std::vector<TString>{u"a.bmp", u"b.png"}));
    }
}

TEST(ParseOptionLine, DefaultsAndWhatEndsTheOptions)
{
    // Only the first -- ends the options and is dropped; the three arguments after it all stay as
    // inputs.
    const TResult<TOptionLine> plain = ParseOptionLine(Args({u"--", u"-sky.bmp", u"-", u"--"}));
    ASSERT_TRUE(plain) << BytesFromString(plain.Reason());
    EXPECT_FALSE(plain->outputGiven);
    EXPECT_EQ(plain->factor, 1);
    EXPECT_EQ(plain->layout, TCrossLayout::Auto);
    EXPECT_EQ(plain->filter, TShrinkFilter::Bilinear);
    EXPECT_FALSE(plain->linear);
    // The refusal table turns down -j 0, so 0 here marks that no count was given.
    EXPECT_EQ(plain->jobs, 0);
    EXPECT_FALSE(plain->dryRun || plain->quiet || plain->json);
    // After --, every argument is a name, even - and --.
    EXPECT_EQ(plain->inputs, (std::vector<TString>{u"-sky.bmp", u"-", u"--"}));

    // A value is taken whatever it looks like; "-o --" is a file named --.
    const TResult<TOptionLine> valued = ParseOptionLine(Args({u"-o", u"--", u"-f", u"08", u"sky.bmp"}));
    ASSERT_TRUE(valued) << BytesFromString(valued.Reason());
    EXPECT_EQ(valued->output, u"--");
    // A leading zero is accepted and the digits are read as decimal; read as octal, 08 would not
    // be a number.
    EXPECT_EQ(valued->factor, 8);
    EXPECT_EQ(valued->inputs, std::vector<TString>{u"sky.bmp"});

    // A repeated option is no error and the last one wins: 16 replaces 2.
    const TResult<TOptionLine> later = ParseOptionLine(Args({u"-f", u"2", u"-f", u"16", u"sky.bmp"}));
    ASSERT_TRUE(later);
    EXPECT_EQ(later->factor, 16);
}

TEST(ParseOptionLine, HelpAndVersionAnswerWhateverFollows)
{
    // Reading stops at --help, or --bogus would be refused as unknown. The missing input is no
    // error either, though -q alone is refused for it.
    const TResult<TOptionLine> help = ParseOptionLine(Args({u"-q", u"--help", u"--bogus"}));
    ASSERT_TRUE(help);
    EXPECT_EQ(help->answer, TOptionLine::HELP);
    const TResult<TOptionLine> version = ParseOptionLine(Args({u"--version", u"sky.bmp"}));
    ASSERT_TRUE(version);
    EXPECT_EQ(version->answer, TOptionLine::VERSION);
}

// rest is again without the program name; reason must match the whole message, not just a part.
struct RefusedCase {
    std::vector<TString> rest;
    std::u16string reason;
};

class ParseOptionLineRefuses : public testing::TestWithParam<RefusedCase> {};

TEST_P(ParseOptionLineRefuses, WithTheReason)
{
    const TResult<TOptionLine> line = ParseOptionLine(Args(GetParam().rest));
    // Must stop the test here, because a reason is expected only from a refused line.
    ASSERT_FALSE(line);
    EXPECT_EQ(BytesFromString(line.Reason()), BytesFromString(GetParam().reason));
}

// The message names the option as it was typed, so -f and --factor differ. Values are matched
// exactly: Box is not box, and the space in --factor= 2 is kept and refused. 4294967298 is 2^32 +
// 2, which cut to 32 bits would become 2 and pass as a valid factor. -f= gives an empty value,
// while -f at the end gives none, hence two messages. Short options cannot be run together, so -qn
// is one unknown option, and -1 after -j is taken as its value and refused by range.
INSTANTIATE_TEST_SUITE_P(
    UsageErrors, ParseOptionLineRefuses,
    testing::Values(
        RefusedCase{{u"--bogus", u"a.bmp"}, u"unknown option '--bogus'"},
        RefusedCase{{u"-x"}, u"unknown option '-x'"},
        RefusedCase{{u"-qn", u"a.bmp"}, u"unknown option '-qn'"}, RefusedCase{{u"--"}, u"no input given"},
        RefusedCase{{u"-q"}, u"no input given"}, RefusedCase{{u"-f"}, u"-f needs a value"},
        RefusedCase{{u"-f", u"2x", u"a.bmp"}, u"-f takes 1, 2, 4, 8, 16 or 32, not '2x'"},
        RefusedCase{{u"--factor= 2", u"a.bmp"}, u"--factor takes 1, 2, 4, 8, 16 or 32, not ' 2'"},
        RefusedCase{{u"-f", u"+2", u"a.bmp"}, u"-f takes 1, 2, 4, 8, 16 or 32, not '+2'"},
        RefusedCase{{u"-f", u"3", u"a.bmp"}, u"-f takes 1, 2, 4, 8, 16 or 32, not '3'"},
        RefusedCase{{u"-f", u"64", u"a.bmp"}, u"-f takes 1, 2, 4, 8, 16 or 32, not '64'"},
        RefusedCase{{u"-f", u"$10", u"a.bmp"}, u"-f takes 1, 2, 4, 8, 16 or 32, not '$10'"},
        RefusedCase{{u"-f", u"4294967298", u"a.bmp"}, u"-f takes 1, 2, 4, 8, 16 or 32, not '4294967298'"},
        RefusedCase{{u"-f=", u"a.bmp"}, u"-f takes 1, 2, 4, 8, 16 or 32, not ''"},
        RefusedCase{{u"-l", u"cross", u"a.bmp"}, u"-l takes auto, vertical or horizontal, not 'cross'"},
        RefusedCase{{u"--filter", u"Box", u"a.bmp"}, u"--filter takes bilinear or box, not 'Box'"},
        RefusedCase{{u"-j", u"0", u"a.bmp"}, u"-j takes a whole number from 1 up, not '0'"},
        RefusedCase{{u"-j", u"-1", u"a.bmp"}, u"-j takes a whole number from 1 up, not '-1'"},
        RefusedCase{{u"-o", u"", u"a.bmp"}, u"-o takes a file, a folder or -, not an empty name"},
        RefusedCase{{u"--quiet=yes", u"a.bmp"}, u"--quiet takes no value"},
        RefusedCase{{u"-q", u"a.bmp", u"-f", u"2"},
                    u"options come before the inputs: '-f' (put -- before an input whose name starts "
                    u"with -)"},
        RefusedCase{{u"-q", u"-"}, u"a cross cannot be read from standard input; name its file"}));

} // namespace
