// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include "runtime/Strings.h"

namespace cubestrip {

// Start-up: moves to the program's own folder. Returns the folder it was
// started from, for the hint after a failed load.
TString EnterProgramFolder();

// Start-up: the readers join the loader chain (BMP, TGA, PNG).
void StartConverterUnits();

} // namespace cubestrip
