// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <string>

#include "runtime/Strings.h"

using namespace cubestrip;

namespace {

TEST(StringsBytes, EveryByteIsTheCharacterOfTheSameCodeAndBack)
{
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    const TString text = StringFromBytes(bytes);
    ASSERT_EQ(text.size(), 256u);
    for (int b = 0; b < 256; ++b)
        ASSERT_EQ(static_cast<int>(text[b]), b) << "byte " << b;
    EXPECT_EQ(BytesFromString(text), bytes);
}

TEST(StringsBytes, CharactersPast255KeepTheirLowByte)
{
    EXPECT_EQ(BytesFromString(u"\u0141\u20ac\uffff"), "\x41\xac\xff");
    EXPECT_EQ(BytesFromString(u""), "");
    EXPECT_EQ(StringFromBytes(""), u"");
}

TEST(Utf8FromString, EncodesEachUnitByItself)
{
    const struct {
        TString text;
        std::string utf8;
    } cases[] = {
        {u"", ""},
        {u"sky.bmp", "sky.bmp"},
        {TString(u"a\0b", 3), std::string("a\0b", 3)},
        {u"\u007f", "\x7f"},
        {u"\u0080", "\xC2\x80"},
        {u"\u00e9", "\xC3\xA9"},
        {u"\u07ff", "\xDF\xBF"},
        {u"\u0800", "\xE0\xA0\x80"},
        {u"\u20ac", "\xE2\x82\xAC"},
        {u"\uffff", "\xEF\xBF\xBF"},
        // A surrogate pair becomes two three-byte sequences, not one of four.
        {u"\U0001F600", "\xED\xA0\xBD\xED\xB8\x80"},
        // A lone surrogate passes the same way.
        {TString(1, char16_t(0xD800)), "\xED\xA0\x80"},
        {TString(1, char16_t(0xDFFF)), "\xED\xBF\xBF"},
    };
    for (const auto &c : cases) {
        std::string units;
        for (char16_t unit : c.text)
            units += std::to_string(unit) + " ";
        EXPECT_EQ(Utf8FromString(c.text), c.utf8) << "units " << units;
    }
}

TEST(Utf8FromUtf16, JoinsSurrogatePairsOnly)
{
    const struct {
        TString text;
        std::string utf8;
    } cases[] = {
        {u"a\u00e9\u20ac", "a\xC3\xA9\xE2\x82\xAC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        // Lone halves, and a pair the wrong way round, stay units of their own.
        {TString(1, char16_t(0xD83D)) + u"x", "\xED\xA0\xBDx"},
        {TString(1, char16_t(0xDE00)) + TString(1, char16_t(0xD83D)), "\xED\xB8\x80\xED\xA0\xBD"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Utf8FromUtf16(c.text), c.utf8) << c.utf8;
}

TEST(LowerCaseAscii, LowersAToZOnly)
{
    EXPECT_EQ(LowerCaseAscii(u"MEM::Sky.BMP"), u"mem::sky.bmp");
    // The neighbours of A and Z, and letters outside ASCII, stay.
    EXPECT_EQ(LowerCaseAscii(u"@AZ[`az{"), u"@az[`az{");
    EXPECT_EQ(LowerCaseAscii(u"\u00c0\u00c9\u0130\uff21"), u"\u00c0\u00c9\u0130\uff21");
    EXPECT_EQ(LowerCaseAscii(u""), u"");
}

} // namespace
