// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

// Process services only the program needs: built into the program beside
// the library, never part of it.

#include <vector>

#include "Strings.h"

namespace cubestrip {

// Makes path the working directory; an empty path changes nothing. Returns 1
// on success, else 0.
int ChangeWorkingDirectory(const TString &path);

// The process arguments, element 0 the program. On POSIX each byte of argv
// becomes one character; on Windows they come from the UTF-16 command line,
// so names in any script reach the program whole.
std::vector<TString> ProgramArguments(int argc, char **argv);

} // namespace cubestrip
