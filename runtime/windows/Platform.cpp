// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "runtime/Platform.h"
#include "runtime/LargeBlocks.h"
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

// Large pages on Windows need a privilege ordinary users lack: nothing to do.
void AdviseLargeBlock(void *, size_t) {}
void SetLargeBlockAdvice(bool) {}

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
