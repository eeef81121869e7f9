#include "runtime/Platform.h"

#include <unistd.h>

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
