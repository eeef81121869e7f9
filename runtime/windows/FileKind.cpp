// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "runtime/Platform.h"
#include "runtime/windows/SystemName.h"

#include <windows.h>

#include <string>
#include <vector>

namespace cubestrip {

// The system's words for an error, without the full stop and line end.
TString SystemErrorText(unsigned long error)
{
    wchar_t *buffer = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    TString text;
    if (n > 0 && buffer != nullptr)
        text.assign(reinterpret_cast<const char16_t *>(buffer), n);
    if (buffer != nullptr)
        LocalFree(buffer);
    while (!text.empty() &&
           (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' ' || text.back() == u'.'))
        text.pop_back();
    if (text.empty()) {
        const std::string number = std::to_string(error);
        text = u"Error " + TString(number.begin(), number.end());
    }
    return text;
}

namespace {

// Errors that say more than "missing": a name too long, a link loop, a file
// where a folder must be.
bool IsTellingError(DWORD error)
{
    return error == ERROR_FILENAME_EXCED_RANGE || error == ERROR_CANT_RESOLVE_FILENAME ||
           error == ERROR_DIRECTORY;
}

} // namespace

int PathKind(const TString &path, TString *systemReason)
{
    if (!IsUsableName(path, TPathStyle::Windows))
        return PATH_MISSING;
    const std::wstring name = SystemName(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_ACCESS_DENIED)
            return PATH_UNREADABLE;
        if (!IsTellingError(error))
            return PATH_MISSING;
        if (systemReason)
            *systemReason = SystemErrorText(error);
        return PATH_REFUSED;
    }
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
