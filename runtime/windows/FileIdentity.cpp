// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <windows.h>

#include <string>

#include "runtime/Platform.h"
#include "runtime/windows/SystemName.h"

namespace cubestrip {

namespace {

// A file is one volume serial and one file index, whatever name led to it.
bool Identify(const TString &path, BY_HANDLE_FILE_INFORMATION &info)
{
    if (!IsUsableName(path, TPathStyle::Windows))
        return false;
    const std::wstring name = SystemName(path);
    HANDLE handle = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    return known;
}

} // namespace

int SameFile(const TString &a, const TString &b)
{
    BY_HANDLE_FILE_INFORMATION first, second;
    if (!Identify(a, first) || !Identify(b, second))
        return 0;
    return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
                   first.nFileIndexHigh == second.nFileIndexHigh &&
                   first.nFileIndexLow == second.nFileIndexLow
               ? 1
               : 0;
}

} // namespace cubestrip
