// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <windows.h>

#include <string>

// UTF-8 text as the UTF-16 the Windows calls take.
inline std::wstring Wide(const std::string &utf8)
{
    if (utf8.empty())
        return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), n);
    return wide;
}
