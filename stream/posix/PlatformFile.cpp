// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "stream/PlatformFile.h"

#include <sys/stat.h>

#include <cerrno>

#include "runtime/posix/SystemName.h"

namespace cubestrip {

FILE *PlatformOpenFile(const TString &path, const char *mode)
{
    if (!IsUsableName(path, TPathStyle::Posix))
        return nullptr;
    FILE *file = std::fopen(SystemName(path).c_str(), mode);
    // A folder opens for reading here but yields no bytes; Windows refuses it.
    struct stat info;
    if (file && fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(file);
        errno = EISDIR;
        return nullptr;
    }
    return file;
}

int PlatformSeekFile(FILE *file, int64_t pos)
{
    return fseeko(file, static_cast<off_t>(pos), SEEK_SET) == 0 ? 1 : 0;
}

int PlatformSeekFileEnd(FILE *file) { return fseeko(file, 0, SEEK_END) == 0 ? 1 : 0; }

int64_t PlatformTellFile(FILE *file) { return static_cast<int64_t>(ftello(file)); }

} // namespace cubestrip
