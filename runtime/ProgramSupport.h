// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

// Process services only the program needs: built into the program beside
// the library, never part of it.

#include <cstdint>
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

// The files a name on the command line stands for. POSIX shells expand
// wildcards themselves, so there it is the name alone. Windows shells leave
// them to the program: a name whose last part holds "*" or "?" gives the
// files (not folders) in its folder that match, sorted, spelt with the
// name's folder part; none when nothing matches. Other names stand for
// themselves.
std::vector<TString> ExpandInputName(const TString &name);

// The processors this process may run on (a CPU affinity mask or a
// container's set counts, not the machine's); at least 1.
int ProcessorCount();

// The machine's physical memory in bytes; 0 when unknown.
int64_t PhysicalMemoryBytes();

// How the platform's text files end a line: LF, or CR LF on Windows.
const char16_t *NativeLineEnd();

} // namespace cubestrip
