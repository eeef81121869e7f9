#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "runtime/Platform.h"

namespace {

// 0 when the path names no file that stat can reach.
int StatPath(TString path, struct stat &status)
{
    std::replace(path.begin(), path.end(), u'\\', u'/');
    const std::string name = BytesFromString(path);
    if (name.empty() || name.find('\0') != std::string::npos)
        return 0;
    return stat(name.c_str(), &status) == 0 ? 1 : 0;
}

} // namespace

int SameFile(const TString &a, const TString &b)
{
    struct stat first {}, second {};
    if (!StatPath(a, first) || !StatPath(b, second))
        return 0;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino ? 1 : 0;
}
