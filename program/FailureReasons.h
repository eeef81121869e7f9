// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include "../runtime/Api.h"
#include "../runtime/Strings.h"

namespace cubestrip {

// Why the input could not be loaded, in words for the person at the console:
// the reader's own reason when one recognised the data and refused it,
// otherwise what the file system says about the name. startFolder is the
// folder the program was started from (empty when unknown): a relative name
// missing from the program's folder but present there gets a hint with its
// full path. inProgramFolder false: relative names were looked up in the
// current folder, as the option form looks them up.
TString LoadFailureReason(const TString &input, const TString &startFolder, bool inProgramFolder = true);

// The hint for a relative name found where the program was started, there
// being its full path in startFolder: "; to convert the one in ...".
TString FullPathHint(const TString &startFolder, const TString &there);

} // namespace cubestrip
