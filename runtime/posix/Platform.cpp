#include "runtime/Platform.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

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
    if (path.empty())
        return 0;
    return chdir(BytesFromString(path).c_str()) == 0 ? 1 : 0;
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
