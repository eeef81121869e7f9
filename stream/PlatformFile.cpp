#include "stream/PlatformFile.h"

#include <string>

#ifdef _WIN32

FILE *PlatformOpenFile(const TString &path, const char *mode)
{
    // wchar_t is a 16-bit unit on Windows, the same as a character here.
    std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(reinterpret_cast<const wchar_t *>(path.c_str()), wideMode.c_str());
}

#else

FILE *PlatformOpenFile(const TString &path, const char *mode)
{
    std::string name = BytesFromString(path);
    // A 0 byte would end the name early and open some other file.
    if (name.find('\0') != std::string::npos)
        return nullptr;
    return std::fopen(name.c_str(), mode);
}

#endif
