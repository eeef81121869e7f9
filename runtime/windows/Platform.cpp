#include "runtime/Platform.h"

#include <direct.h>
#include <windows.h>

#include <vector>

TString ProgramFilePath()
{
    std::vector<wchar_t> buffer(32768);
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    TString path;
    for (DWORD i = 0; i < n; ++i)
        path += static_cast<char16_t>(buffer[i]);
    return path;
}

int ChangeWorkingDirectory(const TString &path)
{
    if (path.empty())
        return 0;
    std::wstring wide(path.begin(), path.end());
    return _wchdir(wide.c_str()) == 0 ? 1 : 0;
}

// Large pages on Windows need a privilege ordinary users lack: nothing to do.
void AdviseLargeBlock(void *, size_t) {}
