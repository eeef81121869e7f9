// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <string>

#include "../Api.h"
#include "../Path.h"

namespace cubestrip {

// The bytes a POSIX system call gets for a name the library was handed: the
// name as runtime/Path reads it (backslashes as slashes), each character as
// its low 8 bits. Check IsUsableName first.
inline std::string SystemName(const TString &path)
{
    return BytesFromString(NativeSeparators(path, TPathStyle::Posix));
}

} // namespace cubestrip
