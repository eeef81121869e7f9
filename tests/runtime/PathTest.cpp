// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

// The name rules of both styles, on every platform: the Windows rules run in
// the Linux suite too.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "runtime/Path.h"

using namespace cubestrip;

namespace {

// The tables name a style in each row, and RootOf, IsRelative, FolderOf, NativeSeparators,
// IsSeparator and IsUsableName take it as an argument. WithSlashes, IsPlainPath, JoinPath and
// OutputPathFor are called without one, so their expected results must hold on whatever platform
// runs the suite.
constexpr TPathStyle kPosix = TPathStyle::Posix;
constexpr TPathStyle kWindows = TPathStyle::Windows;

// Both sides of a comparison go through here, so a failure prints the names as readable text
// instead of UTF-16 code units.
std::string Shown(const TString &text) { return Utf8FromString(text); }

const char *StyleName(TPathStyle style) { return style == kPosix ? "Posix" : "Windows"; }

// --- Roots: what makes a name independent of the working directory ----------

struct RootCase {
    TPathStyle style;
    const char16_t *path;
    // The root exactly as the path spells it, separators included; empty when there is none.
    const char16_t *root;
    // Listed apart from the root because the two can differ: an empty name has no root and still
    // is not relative.
    bool relative;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// RootCase; without it a failing case is shown as the raw bytes of the struct.
void PrintTo(const RootCase &c, std::ostream *os)
{
    *os << StyleName(c.style) << " \"" << Shown(c.path) << "\"";
}

class RootTest : public testing::TestWithParam<RootCase> {};

TEST_P(RootTest, FindsTheRootAndWhetherTheNameIsRelative)
{
    const RootCase &c = GetParam();
    EXPECT_EQ(Shown(RootOf(c.path, c.style)), Shown(c.root));
    EXPECT_EQ(IsRelative(c.path, c.style), c.relative);
}

// A drive alone counts as a root, so "C:sky.bmp" gives "C:" and is not relative. The separator
// after a drive or a share belongs to the root only where the path has one: "C:" against "C:\",
// "\\server\share" against "\\server\share\". Two leading separators of either kind begin a server
// name, even the mixed "\/", and a server without a share is all root.
INSTANTIATE_TEST_SUITE_P(
    Names, RootTest,
    testing::Values(
        RootCase{kPosix, u"/home/me/sky.bmp", u"/", false}, RootCase{kPosix, u"sky.bmp", u"", true},
        RootCase{kPosix, u"maps/sky.bmp", u"", true}, RootCase{kPosix, u"", u"", false},
        // Drives are a Windows matter: to POSIX "C:sky.bmp" is a file in the working directory.
        RootCase{kPosix, u"C:sky.bmp", u"", true}, RootCase{kPosix, u"C:/sky.bmp", u"", true},
        RootCase{kWindows, u"sky.bmp", u"", true}, RootCase{kWindows, u"maps\\sky.bmp", u"", true},
        RootCase{kWindows, u"", u"", false}, RootCase{kWindows, u"/sky.bmp", u"/", false},
        RootCase{kWindows, u"\\sky.bmp", u"\\", false}, RootCase{kWindows, u"C:sky.bmp", u"C:", false},
        RootCase{kWindows, u"C:\\sky.bmp", u"C:\\", false},
        RootCase{kWindows, u"d:/maps/sky.bmp", u"d:/", false}, RootCase{kWindows, u"C:", u"C:", false},
        RootCase{kWindows, u"\\\\server\\share\\maps\\sky.bmp", u"\\\\server\\share\\", false},
        RootCase{kWindows, u"//server/share/sky.bmp", u"//server/share/", false},
        RootCase{kWindows, u"\\\\server\\share", u"\\\\server\\share", false},
        RootCase{kWindows, u"\\/server/share\\sky.bmp", u"\\/server/share\\", false},
        RootCase{kWindows, u"\\\\server", u"\\\\server", false}));

// --- The folder part of a name ----------------------------------------------

struct FolderCase {
    TPathStyle style;
    const char16_t *path;
    // A literal prefix of the path, so folder plus file name gives the path back; empty when the
    // name has no folder part.
    const char16_t *folder;
};

void PrintTo(const FolderCase &c, std::ostream *os)
{
    *os << StyleName(c.style) << " \"" << Shown(c.path) << "\"";
}

class FolderOfTest : public testing::TestWithParam<FolderCase> {};

TEST_P(FolderOfTest, KeepsTheFolderWithItsSeparator)
{
    const FolderCase &c = GetParam();
    EXPECT_EQ(Shown(FolderOf(c.path, c.style)), Shown(c.folder));
}

// The cut comes after the last separator, whichever kind it is on Windows: "maps/old\sky.bmp"
// gives "maps/old\". With no separator a leading drive is the folder, "D:" for "D:sky.bmp".
INSTANTIATE_TEST_SUITE_P(
    Names, FolderOfTest,
    testing::Values(FolderCase{kPosix, u"maps/old/sky.bmp", u"maps/old/"},
                    FolderCase{kPosix, u"sky.bmp", u""}, FolderCase{kPosix, u"/sky.bmp", u"/"},
                    FolderCase{kPosix, u"maps/", u"maps/"},
                    // To the POSIX system a backslash is a character of the name.
                    FolderCase{kPosix, u"maps\\sky.bmp", u""}, FolderCase{kPosix, u"D:sky.bmp", u""},
                    FolderCase{kWindows, u"C:\\maps\\sky.bmp", u"C:\\maps\\"},
                    FolderCase{kWindows, u"maps/old\\sky.bmp", u"maps/old\\"},
                    FolderCase{kWindows, u"maps\\old/sky.bmp", u"maps\\old/"},
                    FolderCase{kWindows, u"D:sky.bmp", u"D:"}, FolderCase{kWindows, u"C:\\sky.bmp", u"C:\\"},
                    FolderCase{kWindows, u"\\\\server\\share\\sky.bmp", u"\\\\server\\share\\"},
                    FolderCase{kWindows, u"sky.bmp", u""},
                    // A colon after the drive is no drive: the folder is the one before it.
                    FolderCase{kWindows, u"C:\\maps\\sky.bmp:stream", u"C:\\maps\\"}));

// --- Spellings ---------------------------------------------------------------

TEST(PathSpelling, BackslashesAreSlashesAndEachStyleSpellsItsOwnSeparator)
{
    const TString mixed = u"C:\\maps/old\\sky.bmp";
    EXPECT_EQ(Shown(WithSlashes(mixed)), "C:/maps/old/sky.bmp");
    // Respelling for POSIX turns backslashes into slashes, although IsSeparator and FolderOf take
    // a backslash as part of a POSIX name.
    EXPECT_EQ(Shown(NativeSeparators(mixed, kPosix)), "C:/maps/old/sky.bmp");
    EXPECT_EQ(Shown(NativeSeparators(mixed, kWindows)), "C:\\maps\\old\\sky.bmp");
    // Both leading slashes must be turned, or the name would no longer begin as a server name.
    EXPECT_EQ(Shown(NativeSeparators(u"//server/share/a.png", kWindows)), "\\\\server\\share\\a.png");
}

TEST(PathSpelling, SeparatorsOfEachStyle)
{
    EXPECT_TRUE(IsSeparator(u'/', kPosix));
    EXPECT_FALSE(IsSeparator(u'\\', kPosix));
    EXPECT_TRUE(IsSeparator(u'/', kWindows));
    EXPECT_TRUE(IsSeparator(u'\\', kWindows));
    EXPECT_FALSE(IsSeparator(u':', kWindows));
}

TEST(PathSpelling, EmptyNamesAndNamesHoldingAZeroAreNotUsable)
{
    // Built from a count and a character: a u"\0" literal passed as a pointer would end at its
    // first zero and give an empty string.
    const TString zero(1, u'\0');
    const struct {
        // A TString and not a pointer as in the other tables, so that characters after an embedded
        // zero reach IsUsableName.
        TString name;
        bool posix, windows;
    } cases[] = {
        {u"sky.bmp", true, true},
        {u" ", true, true},
        {u"", false, false},
        {u"sky.bmp" + zero + u".png", false, false},
        {zero, false, false},
        // A POSIX name is bytes, each character its low 8 bits: U+0100 would be a 0.
        {u"sky\u0100.bmp", false, true},
        {u"h\u00e4ll\u00f6 \u20ac", true, true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(IsUsableName(c.name, kPosix), c.posix) << Shown(c.name);
        EXPECT_EQ(IsUsableName(c.name, kWindows), c.windows) << Shown(c.name);
    }
}

// Two colons make a protocol, even with nothing before them, while the single one in "a:b.bmp" or
// after a drive does not. The empty name is not plain either.
TEST(PathSpelling, PlainPathsAreThoseWithoutAProtocol)
{
    const struct {
        const char16_t *text;
        bool plain;
    } cases[] = {
        {u"sky.bmp", true},    {u"C:\\maps\\sky.bmp", true}, {u"a:b.bmp", true}, {u"mem::sky.bmp", false},
        {u"::sky.bmp", false}, {u"wrap::mem::x", false},     {u"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsPlainPath(c.text), c.plain) << Shown(c.text);
}

// The folder's own spelling picks the separator, and one is added only if the folder does not end
// in one. The name is appended unchanged, so "C:\" and "maps/sky.bmp" give "C:\maps/sky.bmp". An
// empty folder adds nothing; a separator there would turn a relative name into a rooted one.
TEST(JoinPath, KeepsTheFolderSeparatorStyle)
{
    struct Case {
        const char16_t *folder, *name, *joined;
    } cases[] = {
        {u"/home/me", u"sky.bmp", u"/home/me/sky.bmp"},
        {u"/", u"sky.bmp", u"/sky.bmp"},
        {u"C:\\Users\\me", u"sky.bmp", u"C:\\Users\\me\\sky.bmp"},
        {u"C:\\", u"maps/sky.bmp", u"C:\\maps/sky.bmp"},
        {u"", u"sky.bmp", u"sky.bmp"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BytesFromString(JoinPath(c.folder, c.name)), BytesFromString(c.joined));
}

// --- The strip's name ---------------------------------------------------------

struct PathCase {
    const char16_t *input;
    const char16_t *output;
};

class OutputPathTest : public testing::TestWithParam<PathCase> {};

TEST_P(OutputPathTest, DerivesTheStripName)
{
    EXPECT_EQ(BytesFromString(OutputPathFor(GetParam().input)), BytesFromString(GetParam().output));
}

// Only the last dot of the last part starts the extension: "cube.tar.bmp" keeps "cube.tar", the
// dot in "maps.old/cube" is left alone, and ".bmp" is all extension, leaving just "_strip.png".
// Backslashes come out as slashes, and a leading drive gets a slash after it, but the "D:" inside
// "maps/D:cube.png" is part of the name. "//server" and "D:" are all root, so the strip's name
// follows an added slash. A protocol such as "mem::" stays in front.
INSTANTIATE_TEST_SUITE_P(Paths, OutputPathTest,
                         testing::Values(PathCase{u"Atmosphere.bmp", u"Atmosphere_strip.png"},
                                         PathCase{u"C:\\sky\\cube.tga", u"C:/sky/cube_strip.png"},
                                         PathCase{u"D:cube.png", u"D:/cube_strip.png"},
                                         PathCase{u"D:maps/cube.png", u"D:/maps/cube_strip.png"},
                                         PathCase{u"cube", u"cube_strip.png"},
                                         PathCase{u"maps.old/cube", u"maps.old/cube_strip.png"},
                                         PathCase{u"cube.tar.bmp", u"cube.tar_strip.png"},
                                         PathCase{u".bmp", u"_strip.png"},
                                         PathCase{u"//server", u"//server/_strip.png"},
                                         PathCase{u"//server/share/a.bmp", u"//server/share/a_strip.png"},
                                         PathCase{u"mem::sky.bmp", u"mem::sky_strip.png"},
                                         PathCase{u"maps/D:cube.png", u"maps/D:cube_strip.png"},
                                         PathCase{u"D:", u"D:/_strip.png"}));

} // namespace
