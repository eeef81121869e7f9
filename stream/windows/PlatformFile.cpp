// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "stream/PlatformFile.h"

#include <cstdio>
#include <string>

#include "runtime/windows/SystemName.h"

namespace cubestrip {

namespace {

constexpr size_t kFileBufferBytes = size_t(1) << 16;

} // namespace

FILE *PlatformOpenFile(const TString &path, const char *mode)
{
    if (!IsUsableName(path, TPathStyle::Windows))
        return nullptr;
    const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    FILE *file = _wfopen(SystemName(path).c_str(), wideMode.c_str());
    // The runtime's own buffer is 4 KB, and it reads and writes through it
    // in pieces of that size whatever the call asks for: a cross of tens of
    // megabytes would cost thousands of system calls.
    if (file != nullptr)
        std::setvbuf(file, nullptr, _IOFBF, kFileBufferBytes);
    return file;
}

// long is 32 bits on Windows: positions go through the 64-bit calls.
int PlatformSeekFile(FILE *file, int64_t pos)
{
    // The Windows runtime may move to the end on a negative position.
    if (pos < 0)
        return 0;
    return _fseeki64(file, pos, SEEK_SET) == 0 ? 1 : 0;
}

int PlatformSeekFileEnd(FILE *file) { return _fseeki64(file, 0, SEEK_END) == 0 ? 1 : 0; }

int64_t PlatformTellFile(FILE *file) { return _ftelli64(file); }

} // namespace cubestrip
