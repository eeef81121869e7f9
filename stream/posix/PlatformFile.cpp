#include "stream/PlatformFile.h"

#include <string>

FILE *PlatformOpenFile(const TString &path, const char *mode)
{
    std::string name = BytesFromString(path);
    // A 0 byte would end the name early and open some other file.
    if (name.find('\0') != std::string::npos)
        return nullptr;
    return std::fopen(name.c_str(), mode);
}

int PlatformSeekFile(FILE *file, int64_t pos)
{
    return fseeko(file, static_cast<off_t>(pos), SEEK_SET) == 0 ? 1 : 0;
}

int PlatformSeekFileEnd(FILE *file)
{
    return fseeko(file, 0, SEEK_END) == 0 ? 1 : 0;
}

int64_t PlatformTellFile(FILE *file)
{
    return static_cast<int64_t>(ftello(file));
}
