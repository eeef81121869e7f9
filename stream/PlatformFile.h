// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <cstdio>

#include "../runtime/Api.h"
#include "../runtime/Strings.h"

namespace cubestrip {

// Opens a file with the platform's buffered-file functions, the name read as
// runtime/Path reads names (backslashes separate folders). On Windows the
// name goes through as UTF-16; elsewhere each character as its low 8 bits,
// so UTF-8 names written byte by byte reach the file system unchanged.
// Returns null for a name that is not usable and when the platform refuses.
FILE *PlatformOpenFile(const TString &path, const char *mode);

// File positions in 64 bits on every platform. Seeks return 1 on success;
// tell returns -1 on failure.
int PlatformSeekFile(FILE *file, int64_t pos);
int PlatformSeekFileEnd(FILE *file);
int64_t PlatformTellFile(FILE *file);

} // namespace cubestrip
