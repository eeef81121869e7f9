// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "runtime/Platform.h"
#include "runtime/posix/SystemName.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace cubestrip {

TString ProgramFilePath()
{
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return TString();
        if (static_cast<size_t>(n) < buffer.size())
            return StringFromBytes(std::string_view(buffer.data(), static_cast<size_t>(n)));
        buffer.resize(buffer.size() * 2);
    }
}

int ChangeWorkingDirectory(const TString &path)
{
    if (!IsUsableName(path, TPathStyle::Posix))
        return 0;
    return chdir(SystemName(path).c_str()) == 0 ? 1 : 0;
}

void AdviseLargeBlock(void *block, size_t bytes)
{
#ifdef MADV_HUGEPAGE
    // Below a few huge pages there is nothing to gain.
    constexpr size_t kWorthIt = size_t(8) << 20;
    if (bytes < kWorthIt)
        return;
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + page - 1) / page * page;
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) / page * page;
    // Advice only: a kernel without transparent huge pages refuses, and that is fine.
    madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}
std::vector<TString> ProgramArguments(int argc, char **argv)
{
    std::vector<TString> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(StringFromBytes(argv[i]));
    return args;
}

void SetBinaryStandardStreams() {}

void *AllocateAligned(size_t bytes, size_t alignment)
{
    const size_t size = bytes > 0 ? bytes : 1;
    // calloc hands out fresh zero pages for large blocks, cheaper than
    // clearing them ourselves; glibc's blocks are 16-byte aligned already.
    void *block = std::calloc(size, 1);
    if (block != nullptr && reinterpret_cast<uintptr_t>(block) % alignment != 0) {
        std::free(block);
        const size_t rounded = (size + alignment - 1) / alignment * alignment;
        if (rounded < size)
            return nullptr;
        block = std::aligned_alloc(alignment, rounded);
        if (block != nullptr)
            std::memset(block, 0, rounded);
    }
    return block;
}

void FreeAligned(void *block) { std::free(block); }

} // namespace cubestrip
