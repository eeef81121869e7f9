// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <cwchar>
#include <string>

#include "../Api.h"
#include "../Path.h"

namespace cubestrip {

// Text between the library and the Windows calls. wchar_t is a 16-bit unit
// on Windows, the same as a character here, so nothing is converted.
inline std::wstring WideFromString(const TString &text)
{
    return std::wstring(reinterpret_cast<const wchar_t *>(text.data()), text.size());
}

inline TString StringFromWide(const wchar_t *text, size_t length)
{
    return TString(reinterpret_cast<const char16_t *>(text), length);
}

inline TString StringFromWide(const std::wstring &text) { return StringFromWide(text.data(), text.size()); }

// The name a Windows system call gets for a name the library was handed: as
// runtime/Path reads it, in backslashes. Check IsUsableName first.
inline std::wstring SystemName(const TString &path)
{
    return WideFromString(NativeSeparators(path, TPathStyle::Windows));
}

// The system's words for an error code (a DWORD), without the full stop and
// line end; "Error N" when it has none.
TString SystemErrorText(unsigned long error);

} // namespace cubestrip
