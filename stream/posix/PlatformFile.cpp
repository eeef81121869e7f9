// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "stream/PlatformFile.h"

#include "runtime/posix/SystemName.h"

namespace cubestrip {

FILE *PlatformOpenFile(const TString &path, const char *mode)
{
    if (!IsUsableName(path, TPathStyle::Posix))
        return nullptr;
    return std::fopen(SystemName(path).c_str(), mode);
}

int PlatformSeekFile(FILE *file, int64_t pos)
{
    return fseeko(file, static_cast<off_t>(pos), SEEK_SET) == 0 ? 1 : 0;
}

int PlatformSeekFileEnd(FILE *file) { return fseeko(file, 0, SEEK_END) == 0 ? 1 : 0; }

int64_t PlatformTellFile(FILE *file) { return static_cast<int64_t>(ftello(file)); }

} // namespace cubestrip
