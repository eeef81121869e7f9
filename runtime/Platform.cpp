/*
 * Finds the running program's own file and changes the working directory, with wide-character
 * calls on Windows and byte calls elsewhere; a failed system call shows only in the result, an
 * empty string or 0.
 */
#include "runtime/Platform.h"

#ifdef _WIN32
#include <direct.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <vector>

TString ProgramFilePath()
{
#ifdef _WIN32
    std::vector<wchar_t> buffer(32768);
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    TString path;
    for (DWORD i = 0; i < n; ++i)
        path += static_cast<char16_t>(buffer[i]);
    return path;
#else
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return TString();
        // readlink cuts a long target without saying so, so a full buffer counts as cut: 4096
        // bytes returned lead to another try with 8192.
        if (static_cast<size_t>(n) < buffer.size())
            return StringFromBytes(std::string_view(buffer.data(), static_cast<size_t>(n)));
        buffer.resize(buffer.size() * 2);
    }
#endif
}

int ChangeWorkingDirectory(const TString &path)
{
    if (path.empty())
        return 0;
#ifdef _WIN32
    std::wstring wide(path.begin(), path.end());
    return _wchdir(wide.c_str()) == 0 ? 1 : 0;
#else
    return chdir(BytesFromString(path).c_str()) == 0 ? 1 : 0;
#endif
}
