#include "stream/PlatformFile.h"

#include <string>

FILE *PlatformOpenFile(const TString &path, const char *mode)
{
    // A 0 character would end the name early and open some other file.
    if (path.find(u'\0') != TString::npos)
        return nullptr;
    // wchar_t is a 16-bit unit on Windows, the same as a character here.
    std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(reinterpret_cast<const wchar_t *>(path.c_str()), wideMode.c_str());
}

// long is 32 bits on Windows: positions go through the 64-bit calls.
int PlatformSeekFile(FILE *file, int64_t pos)
{
    // The Windows runtime may move to the end on a negative position.
    if (pos < 0)
        return 0;
    return _fseeki64(file, pos, SEEK_SET) == 0 ? 1 : 0;
}

int PlatformSeekFileEnd(FILE *file)
{
    return _fseeki64(file, 0, SEEK_END) == 0 ? 1 : 0;
}

int64_t PlatformTellFile(FILE *file)
{
    return _ftelli64(file);
}
