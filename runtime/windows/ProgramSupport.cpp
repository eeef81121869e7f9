// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "runtime/ProgramSupport.h"
#include "runtime/Path.h"
#include "runtime/windows/SystemName.h"

#include <windows.h>

#include <direct.h>

#include <algorithm>
#include <cwchar>

// msvcrt's own splitting of the wide command line; its headers leave it out.
extern "C" {
struct WideStartupInfo {
    int newMode;
};
__declspec(dllimport) int __cdecl __wgetmainargs(int *argc, wchar_t ***argv, wchar_t ***environment,
                                                 int expandWildcards, WideStartupInfo *startup);
}

namespace cubestrip {

int ChangeWorkingDirectory(const TString &path)
{
    if (!IsUsableName(path, TPathStyle::Windows))
        return 0;
    return _wchdir(SystemName(path).c_str()) == 0 ? 1 : 0;
}

std::vector<TString> ProgramArguments(int argc, char **argv)
{
    // The narrow argv went through the ANSI code page and lost every
    // character outside it; the C runtime's wide arguments have them all,
    // split by the same rules. Not CommandLineToArgvW: shell32 would bring
    // the window system in with it, which costs every run its start-up.
    int count = 0;
    wchar_t **wide = nullptr;
    wchar_t **environment = nullptr;
    WideStartupInfo startup{};
    std::vector<TString> args;
    if (__wgetmainargs(&count, &wide, &environment, 0, &startup) < 0 || wide == nullptr) {
        for (int i = 0; i < argc; ++i)
            args.push_back(StringFromBytes(argv[i]));
        return args;
    }
    for (int i = 0; i < count; ++i)
        args.push_back(StringFromWide(wide[i], wcslen(wide[i])));
    return args;
}

std::vector<TString> ExpandInputName(const TString &name)
{
    const TString folder = FolderOf(name, TPathStyle::Windows);
    const TString last = name.substr(folder.size());
    if (last.find_first_of(u"*?") == TString::npos || !IsUsableName(name, TPathStyle::Windows))
        return {name};
    std::vector<TString> found;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileExW(SystemName(name).c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                     nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return found;
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            found.push_back(folder + StringFromWide(entry.cFileName, wcslen(entry.cFileName)));
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    std::sort(found.begin(), found.end());
    return found;
}

int ProcessorCount()
{
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        int count = 0;
        for (; process != 0; process &= process - 1)
            ++count;
        return count;
    }
    return 1;
}

int64_t PhysicalMemoryBytes()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    return GlobalMemoryStatusEx(&status) ? int64_t(status.ullTotalPhys) : 0;
}

const char16_t *NativeLineEnd() { return u"\r\n"; }

} // namespace cubestrip
