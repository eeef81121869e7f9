// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

// Inside the library only: not installed.

#include "../runtime/Strings.h"

namespace cubestrip {

// Sets what LastSaveFailure gives on this thread; a save calls it once, at
// its end.
void RecordSaveFailure(const TString &reason);

} // namespace cubestrip
