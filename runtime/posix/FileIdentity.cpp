// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <sys/stat.h>

#include "runtime/Platform.h"
#include "runtime/posix/SystemName.h"

namespace cubestrip {

namespace {

// 0 when the path names no file that stat can reach.
int StatPath(const TString &path, struct stat &status)
{
    if (!IsUsableName(path, TPathStyle::Posix))
        return 0;
    return stat(SystemName(path).c_str(), &status) == 0 ? 1 : 0;
}

} // namespace

int SameFile(const TString &a, const TString &b)
{
    struct stat first {
    }, second{};
    if (!StatPath(a, first) || !StatPath(b, second))
        return 0;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino ? 1 : 0;
}

} // namespace cubestrip
