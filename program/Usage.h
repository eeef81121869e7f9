// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <vector>

#include "../runtime/Api.h"
#include "../runtime/Strings.h"

namespace cubestrip {

// What --help prints, one element a line. programFolder is where relative
// names are looked up.
std::vector<TString> UsageLines(const TString &programFolder);

// What --version prints: the program's version and the libpng and zlib it
// runs with (not the ones it was built against).
TString VersionLine();
// The line after it: who holds the copyright and under which licence.
TString LicenceLine();

} // namespace cubestrip
