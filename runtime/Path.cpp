// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "runtime/Path.h"

#include <algorithm>

namespace cubestrip {

namespace {

bool HasDrive(const TString &path) { return path.size() >= 2 && path[1] == u':'; }

} // namespace

bool IsSeparator(char16_t c, TPathStyle style)
{
    return c == u'/' || (style == TPathStyle::Windows && c == u'\\');
}

bool IsUsableName(const TString &path, TPathStyle style)
{
    // With 0xFF, U+0141 leaves 0x41 and passes while U+0200 leaves 0 and the name is refused;
    // 0xFFFF keeps the whole character, so for Windows only U+0000 counts.
    const char16_t mask = style == TPathStyle::Posix ? 0xFF : 0xFFFF;
    return !path.empty() &&
           std::none_of(path.begin(), path.end(), [mask](char16_t c) { return (c & mask) == 0; });
}

TString WithSlashes(TString path)
{
    std::replace(path.begin(), path.end(), u'\\', u'/');
    return path;
}

TString NativeSeparators(TString path, TPathStyle style)
{
    if (style == TPathStyle::Posix)
        return WithSlashes(std::move(path));
    std::replace(path.begin(), path.end(), u'/', u'\\');
    return path;
}

TString RootOf(const TString &path, TPathStyle style)
{
    if (path.empty())
        return TString();
    const auto separator = [&](size_t i) { return i < path.size() && IsSeparator(path[i], style); };
    if (style == TPathStyle::Posix)
        return separator(0) ? path.substr(0, 1) : TString();
    // Tested before the single separator, or "//srv/share/a" would have the root "/". In the loop
    // end stops at 5, steps to 6, stops at 11 and steps to 12: the root is "//srv/share/". "//srv"
    // alone is all root.
    if (separator(0) && separator(1)) {
        // "\\server\share\": the server, the share and the separator after it.
        size_t end = 2;
        for (int part = 0; part < 2 && end < path.size(); ++part) {
            while (end < path.size() && !separator(end))
                ++end;
            if (end < path.size())
                ++end;
        }
        return path.substr(0, end);
    }
    if (separator(0))
        return path.substr(0, 1);
    if (HasDrive(path))
        return path.substr(0, separator(2) ? 3 : 2);
    return TString();
}

bool IsRelative(const TString &path, TPathStyle style)
{
    return !path.empty() && RootOf(path, style).empty();
}

TString FolderOf(const TString &path, TPathStyle style)
{
    // i is one past the character tested, so it counts down to 0 without wrapping and the cut
    // keeps the separator. The drive comes second: "C:/a" gives "C:/", not "C:".
    for (size_t i = path.size(); i > 0; --i)
        if (IsSeparator(path[i - 1], style))
            return path.substr(0, i);
    if (style == TPathStyle::Windows && HasDrive(path))
        return path.substr(0, 2);
    return TString();
}

TString JoinPath(const TString &folder, const TString &name)
{
    if (folder.empty())
        return name;
    const char16_t last = folder.back();
    if (last == u'/' || last == u'\\')
        return folder + name;
    // Windows folders come with backslashes; keep one style in a path.
    const bool backslashes = folder.find(u'\\') != TString::npos && folder.find(u'/') == TString::npos;
    return folder + (backslashes ? u'\\' : u'/') + name;
}

bool IsPlainPath(const TString &text) { return !text.empty() && text.find(u"::") == TString::npos; }

TString NormalizePath(TString path)
{
    path = WithSlashes(std::move(path));
    // These names return before the colon rules. The search starts at 2 to pass the leading
    // slashes, so "//srv" becomes "//srv/" and "//srv/share" stays.
    if (path.rfind(u"//", 0) == 0) {
        if (path.find(u'/', 2) == TString::npos)
            path += u'/';
        return path;
    }
    // A drive-relative name such as D:cube.png becomes D:/cube.png; a
    // protocol "::" name is left alone.
    size_t colon = path.find(u':');
    if (colon == TString::npos)
        return path;
    bool last = colon + 1 == path.size();
    if (!last && path[colon + 1] == u':')
        return path;
    // With no slash, find gives npos, larger than any index, so slashBefore is false. "D:a.png"
    // has its colon at 1 and gets a slash at 2; "maps/a:b" stays.
    bool slashBefore = path.find(u'/') < colon;
    bool slashAfter = !last && path[colon + 1] == u'/';
    if (!slashBefore && !slashAfter)
        path.insert(colon + 1, 1, u'/');
    return path;
}

TString StripExtension(const TString &path)
{
    // A dot in a folder name starts no extension: "v1.2/sky" has its last dot at 2 and a slash at
    // 4, so it comes back whole.
    size_t dot = path.rfind(u'.');
    if (dot == TString::npos || path.find(u'/', dot) != TString::npos)
        return path;
    return path.substr(0, dot);
}

// Normalizing comes first because StripExtension knows only "/": "v1.2\sky" would be cut to "v1".
// Inputs that differ only in extension, such as sky.bmp and sky.tga, share one output name.
TString OutputPathFor(const TString &inputPath)
{
    return StripExtension(NormalizePath(inputPath)) + u"_strip.png";
}

int IsRelativePath(const TString &path) { return IsRelative(path, NativePathStyle()) ? 1 : 0; }

} // namespace cubestrip
