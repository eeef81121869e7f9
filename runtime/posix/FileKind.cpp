// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "runtime/Platform.h"
#include "runtime/posix/SystemName.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace cubestrip {

int PathKind(const TString &path, TString *systemReason)
{
    // The name as opening reads it: "sub\photo.jpg" is sub/photo.jpg here too.
    if (!IsUsableName(path, TPathStyle::Posix))
        return PATH_MISSING;
    const std::string name = SystemName(path);
    struct stat status;
    if (stat(name.c_str(), &status) != 0) {
        const int error = errno;
        // A folder on the way that may not be searched hides what is there.
        if (error == EACCES)
            return PATH_UNREADABLE;
        if (error == ENOENT)
            return PATH_MISSING;
        // ELOOP, ENOTDIR, ENAMETOOLONG and the like say more than "missing".
        if (systemReason)
            *systemReason = StringFromBytes(strerror(error));
        return PATH_REFUSED;
    }
    if (S_ISDIR(status.st_mode))
        return PATH_FOLDER;
    // A socket cannot be opened at all; "permission denied" would mislead.
    if (S_ISSOCK(status.st_mode))
        return PATH_SOCKET;
    // Permission bits alone do not tell (root reads everything, ACLs add
    // rules): only an attempt to open does. O_NONBLOCK keeps a FIFO from
    // waiting for a writer.
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd == -1)
        return PATH_UNREADABLE;
    close(fd);
    return PATH_READABLE;
}

TString WorkingDirectory()
{
    std::vector<char> buffer(1024);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()))
            return StringFromBytes(buffer.data());
        if (errno != ERANGE)
            return TString();
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace cubestrip
