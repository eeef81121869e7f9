// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "runtime/Platform.h"
#include "runtime/windows/SystemName.h"

// windows.h first: shellapi.h builds on its types.
#include <windows.h>

#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <malloc.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <vector>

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
std::vector<TString> ProgramArguments(int argc, char **argv)
{
    // The narrow argv went through the ANSI code page and lost every
    // character outside it; the wide command line has them all.
    int count = 0;
    LPWSTR *wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<TString> args;
    if (wide == nullptr) {
        for (int i = 0; i < argc; ++i)
            args.push_back(StringFromBytes(argv[i]));
        return args;
    }
    for (int i = 0; i < count; ++i)
        args.push_back(StringFromWide(wide[i], wcslen(wide[i])));
    LocalFree(wide);
    return args;
}

void SetBinaryStandardStreams()
{
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

void *AllocateAligned(size_t bytes, size_t alignment)
{
    const size_t size = bytes > 0 ? bytes : 1;
    void *block = _aligned_malloc(size, alignment);
    if (block != nullptr)
        std::memset(block, 0, size);
    return block;
}

void FreeAligned(void *block) { _aligned_free(block); }

// Nothing is kept: a save's temporary file is marked for deletion by the
// system itself (stream/windows), and the console's line is left as it is.
int SetFatalSignalText(FILE *, std::string_view bytes) { return bytes.empty() ? 1 : 0; }

} // namespace cubestrip
