// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "program/Console.h"
#include "stream/StreamExceptions.h"

using namespace cubestrip;

namespace {

TEST(ConsoleWriter, EncodesEachUnitAndRaisesWhenOutputFails)
{
    FILE *out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    TConsoleWriter console(out);
    console.WriteLine(u"a\u00e9\u20ac\U0001F600");
    std::rewind(out);
    char buf[64] = {};
    size_t n = std::fread(buf, 1, sizeof buf, out);
    std::fclose(out);
    // A surrogate pair becomes two three-byte sequences.
    EXPECT_EQ(std::string(buf, n), "a\xC3\xA9\xE2\x82\xAC\xED\xA0\xBD\xED\xB8\x80\r\n");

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

TEST(ConsoleWriter, LinesForPeopleJoinSurrogatePairs)
{
    FILE *out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    TConsoleWriter errors(out, TConsoleWriter::IGNORE_FAILURE, TConsoleWriter::PAIRS_JOINED);
    errors.WriteLine(u"a\U0001F600");
    std::rewind(out);
    char buf[16] = {};
    size_t n = std::fread(buf, 1, sizeof buf, out);
    std::fclose(out);
    EXPECT_EQ(std::string(buf, n), "a\xF0\x9F\x98\x80\r\n");
}

// Names as bytes (POSIX) are read as UTF-8, names as UTF-16 (Windows) as
// such; control characters and what is no character are quoted and escaped
// as bash reads $'...' back.
TEST(ShownName, ShowsCharactersAndQuotesWhatCouldSteerTheTerminal)
{
    const TPathStyle posix = TPathStyle::Posix;
    const TPathStyle windows = TPathStyle::Windows;
    const struct {
        TString name;
        TPathStyle style;
        std::string shown; // UTF-8
    } cases[] = {
        {u"sky.bmp", posix, "sky.bmp"},
        {u"my sky's.bmp", posix, "my sky's.bmp"},
        {StringFromBytes("ciel-\xC3\xA9/\xC3\xBC.png"), posix, "ciel-\xC3\xA9/\xC3\xBC.png"},
        {StringFromBytes("\xF0\x9F\x98\x80"), posix, "\xF0\x9F\x98\x80"},
        {u"ciel-\u00e9\U0001F600", windows, "ciel-\xC3\xA9\xF0\x9F\x98\x80"},
        {u"", posix, "''"},
        {u"a\nb", posix, "'a'$'\\n''b'"},
        {u"\x1b]0;x\x07", posix, "$'\\033'']0;x'$'\\a'"},
        {u"it's\r", posix, "'it'\\''s'$'\\r'"},
        {u"\x7f\t\x01", windows, "$'\\177\\t\\001'"},
        // C1 controls, as UTF-8 and as UTF-16.
        {StringFromBytes("\xC2\x9B"
                         "2J"),
         posix, "$'\\302\\233''2J'"},
        {u"\u009b2J", windows, "$'\\302\\233''2J'"},
        // Bytes that are no UTF-8: a Latin-1 name, an overlong "/", a cut sequence.
        {StringFromBytes("caf\xE9"), posix, "'caf'$'\\351'"},
        {StringFromBytes("\xC0\xAF"), posix, "$'\\300\\257'"},
        {StringFromBytes("a\xE2\x82"), posix, "'a'$'\\342\\202'"},
        // A lone surrogate.
        {TString(1, char16_t(0xD800)) + u"x", windows, "$'\\355\\240\\200''x'"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Utf8FromUtf16(ShownName(c.name, c.style)), c.shown) << c.shown;
}

// The name in the loading line: on a terminal, quoted as ShownName quotes it
// where it holds what could steer the terminal (ESC ] 0 ; ... BEL retitles,
// ESC [ 2 J clears, a C1 CSI byte does both's work); in a file or a pipe,
// and for names with nothing to hide, the bytes as they are.
TEST(ConsoleName, QuotesOnATerminalOnlyWhatCouldSteerIt)
{
    const TPathStyle posix = TPathStyle::Posix;
    const struct {
        TString name;
        std::string onTerminal; // the line's bytes, each unit as the console writes it
    } cases[] = {
        {u"sky.bmp", "sky.bmp"},
        {u"", ""},
        {StringFromBytes("ciel-\xC3\xA9.png"), "ciel-\xC3\x83\xC2\xA9.png"},
        {u"\x1b]0;owned\x07sky.bmp", "$'\\033'']0;owned'$'\\a''sky.bmp'"},
        {u"\x1b[2Jsky.bmp", "$'\\033''[2Jsky.bmp'"},
        {StringFromBytes("\x9B"
                         "2Jsky.bmp"),
         "$'\\233''2Jsky.bmp'"},
        {StringFromBytes("\xC2\x9B"
                         "2J.bmp"),
         "$'\\302\\233''2J.bmp'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.onTerminal);
        EXPECT_EQ(Utf8FromString(ConsoleName(c.name, true, posix)), c.onTerminal);
        EXPECT_EQ(ConsoleName(c.name, false, posix), c.name) << "a file or a pipe gets the name as it is";
    }
    EXPECT_EQ(Utf8FromUtf16(ConsoleName(u"\u009b2J", true, TPathStyle::Windows)), "$'\\302\\233''2J'");
}

} // namespace

namespace {

TEST(JsonString, EscapesWhatJsonMustAndReplacesBytesThatAreNoUtf8)
{
    struct Case {
        TString name;
        TPathStyle style;
        TString json;
    } cases[] = {
        {u"sky.bmp", TPathStyle::Posix, u"\"sky.bmp\""},
        {u"", TPathStyle::Posix, u"\"\""},
        {u"a\"b\\c", TPathStyle::Posix, u"\"a\\\"b\\\\c\""},
        {u"a\tb\n\x1b\x7f", TPathStyle::Posix, u"\"a\\u0009b\\u000a\\u001b\\u007f\""},
        // POSIX names are bytes, read as UTF-8: C3 A9 is one letter, FF none.
        {u"ciel-\u00c3\u00a9\u00ff", TPathStyle::Posix, u"ciel-\u00e9\ufffd"},
        // Windows names are UTF-16: a pair is one character, a lone half none.
        {u"\u00e9\U0001F600\xd800", TPathStyle::Windows, u"\"\u00e9\U0001F600\ufffd\""},
    };
    for (Case &c : cases) {
        if (c.json.front() != u'"')
            c.json = u"\"" + c.json + u"\"";
        EXPECT_EQ(BytesFromString(JsonString(c.name, c.style)), BytesFromString(c.json))
            << BytesFromString(c.name);
    }
}

TEST(ConsoleWriter, EndsLinesAsItIsTold)
{
    FILE *out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    TConsoleWriter writer(out);
    writer.WriteLine(u"a");
    writer.SetLineEnd(u"\n");
    writer.WriteLine(u"b");
    std::rewind(out);
    char buf[16] = {};
    const size_t n = std::fread(buf, 1, sizeof buf, out);
    std::fclose(out);
    EXPECT_EQ(std::string(buf, n), "a\r\nb\n");
}

} // namespace
