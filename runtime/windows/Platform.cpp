// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "runtime/Platform.h"
#include "runtime/windows/SystemName.h"

#include <windows.h>

#include <direct.h>
#include <fcntl.h>
#include <io.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

// msvcrt's own splitting of the wide command line; its headers leave it out.
extern "C" {
struct WideStartupInfo {
    int newMode;
};
__declspec(dllimport) int __cdecl __wgetmainargs(int *argc, wchar_t ***argv, wchar_t ***environment,
                                                 int expandWildcards, WideStartupInfo *startup);
}

namespace cubestrip {

TString ProgramFilePath()
{
    // Long paths may exceed MAX_PATH; the buffer grows until the name fits.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return TString();
        if (n < buffer.size())
            return StringFromWide(buffer.data(), n);
        if (buffer.size() >= 32768)
            return TString();
        buffer.resize(buffer.size() * 2);
    }
}

int ChangeWorkingDirectory(const TString &path)
{
    if (!IsUsableName(path, TPathStyle::Windows))
        return 0;
    return _wchdir(SystemName(path).c_str()) == 0 ? 1 : 0;
}

// Large pages on Windows need a privilege ordinary users lack: nothing to do.
void AdviseLargeBlock(void *, size_t) {}
void SetLargeBlockAdvice(bool) {}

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

void SetBinaryStandardStreams()
{
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

// calloc, as on POSIX: a large block comes as fresh zero pages, where
// clearing it ourselves would touch every page once more. The block calloc
// gave is kept just before the aligned one, for FreeAligned.
void *AllocateAligned(size_t bytes, size_t alignment)
{
    const size_t size = bytes > 0 ? bytes : 1;
    const size_t extra = alignment + sizeof(void *);
    if (size > SIZE_MAX - extra)
        return nullptr;
    void *base = std::calloc(size + extra, 1);
    if (base == nullptr)
        return nullptr;
    const uintptr_t first = reinterpret_cast<uintptr_t>(base) + sizeof(void *);
    void **block = reinterpret_cast<void **>((first + alignment - 1) / alignment * alignment);
    block[-1] = base;
    return block;
}

void FreeAligned(void *block)
{
    if (block != nullptr)
        std::free(static_cast<void **>(block)[-1]);
}

// Nothing is kept: a save's temporary file is marked for deletion by the
// system itself (stream/windows), and the console's line is left as it is.
int SetFatalSignalText(FILE *, std::string_view bytes) { return bytes.empty() ? 1 : 0; }

} // namespace cubestrip
