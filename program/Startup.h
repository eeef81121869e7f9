// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include "../runtime/Api.h"
#include "../runtime/Strings.h"

namespace cubestrip {

// Start-up: moves to the program's own folder. Returns the folder it was
// started from, for the hint after a failed load.
TString EnterProgramFolder();

} // namespace cubestrip
