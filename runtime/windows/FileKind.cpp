// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "runtime/Platform.h"
#include "runtime/windows/SystemName.h"

#include <windows.h>

#include <string>
#include <vector>

namespace cubestrip {

int PathKind(const TString &path)
{
    if (!IsUsableName(path, TPathStyle::Windows))
        return PATH_MISSING;
    const std::wstring name = SystemName(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return GetLastError() == ERROR_ACCESS_DENIED ? PATH_UNREADABLE : PATH_MISSING;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return PATH_FOLDER;
    // Attributes do not carry the access rules: only an attempt to open
    // tells. Sharing everything keeps the attempt from failing on a file
    // another program has open.
    const HANDLE file =
        CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return PATH_UNREADABLE;
    CloseHandle(file);
    return PATH_READABLE;
}

TString WorkingDirectory()
{
    // The first call asks for the size (with the terminating 0), the second
    // fills; the folder may change in between, hence the loop.
    DWORD size = GetCurrentDirectoryW(0, nullptr);
    while (size != 0) {
        std::vector<wchar_t> buffer(size);
        const DWORD length = GetCurrentDirectoryW(size, buffer.data());
        if (length == 0)
            break;
        if (length < size)
            return StringFromWide(buffer.data(), length);
        size = length;
    }
    return TString();
}

} // namespace cubestrip
