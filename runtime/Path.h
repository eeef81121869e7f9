// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include "Api.h"
#include "Strings.h"

namespace cubestrip {

// Every rule about file names, once, as plain string functions. The rules of
// both platforms are here and the style is a parameter, so that the Windows
// rules (drive letters, UNC names, backslashes) can be checked on Linux too.
// Only the system calls live in runtime/<platform>/ and stream/<platform>/,
// and they get their names from NativeSeparators and IsUsableName.
//
// The library reads a backslash in every name it is handed as a slash, on
// every platform: "maps\sky.bmp" opens maps/sky.bmp on Linux as on Windows.
// IsSeparator, RootOf and FolderOf are the system's own rules, for names as
// the system gets them: to POSIX a backslash is a character like any other.
enum class TPathStyle { Posix, Windows };

// The style of the platform the program runs on; defined in runtime/<platform>/.
CUBESTRIP_API TPathStyle NativePathStyle();

// The characters the style's system takes for separators: "/" for Posix;
// "/" and "\" for Windows.
CUBESTRIP_API bool IsSeparator(char16_t c, TPathStyle style);

// False for an empty name and for one holding a character that reaches the
// system as 0, which would end the name there and reach some other file. A
// POSIX system gets each character as its low 8 bits, so U+0100 is one too.
CUBESTRIP_API bool IsUsableName(const TString &path, TPathStyle style);

// Backslashes turned into slashes: the name as the library reads it.
CUBESTRIP_API TString WithSlashes(TString path);

// The library's reading of a name, spelt in the style's own separators: for
// Posix as WithSlashes, for Windows every slash a backslash.
CUBESTRIP_API TString NativeSeparators(TString path, TPathStyle style);

// The part of a name that does not depend on the working directory: "/" for
// Posix; for Windows also "\", a drive ("C:" or "C:\", any one character
// before the colon) and a UNC share ("\\server\share\", the share
// "\\server\share" when nothing follows). Empty for a relative name.
CUBESTRIP_API TString RootOf(const TString &path, TPathStyle style);

// True when the name depends on the working directory alone: not empty and
// without a root. "C:sky.bmp" is not relative: it names a file on drive C:.
CUBESTRIP_API bool IsRelative(const TString &path, TPathStyle style);

// The folder part of a name, up to and with its last separator ("a/b/" for
// "a/b/c.png"), or for Windows a drive ("D:" for "D:c.png"); empty for a
// bare name.
CUBESTRIP_API TString FolderOf(const TString &path, TPathStyle style);

// The folder and the name joined with the separator the folder already uses
// (a backslash only when it holds backslashes and no slash); none is added
// when the folder ends in one. An empty folder gives the name.
CUBESTRIP_API TString JoinPath(const TString &folder, const TString &name);

// A name for the file system itself, not one for the stream factories: not
// empty and without a protocol "::".
CUBESTRIP_API bool IsPlainPath(const TString &text);

// --- The strip's name for an input --------------------------------------------
//
// One rule on every platform, so that a script gets the same name on Linux
// and on Windows.

// Backslashes to slashes; a slash after the first colon when none comes
// before it (a Windows drive, "D:cube.png" to "D:/cube.png"), except in a
// protocol "::" name; a slash after a lone "//server", as a share needs.
CUBESTRIP_API TString NormalizePath(TString path);
// Cuts the last extension, unless a "/" follows the last ".".
CUBESTRIP_API TString StripExtension(const TString &path);
// The strip's file name for an input path.
CUBESTRIP_API TString OutputPathFor(const TString &inputPath);

// --- The platform the program runs on ------------------------------------------

// 1 when the path depends on the working directory alone, in the native
// style (see IsRelative), else 0.
CUBESTRIP_API int IsRelativePath(const TString &path);

} // namespace cubestrip
