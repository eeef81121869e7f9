// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include "../runtime/Api.h"
#include "../runtime/Strings.h"
#include "CommandLine.h"
#include "Console.h"

namespace cubestrip {

// Exit statuses of a run that ends by the program's own decision.
enum : int { EXIT_OK = 0, EXIT_FAILED = 1 };

// The whole run after start-up: answers an option or turns the input into its
// strip. Returns the exit status. startFolder is the folder the program was
// started from (empty when unknown), for the hint after a failed load. The
// console gets the lines scripts read; errors gets the lines for people (why
// a load or a save failed, the progress line) and must be best-effort.
int RunConverter(const TCommandLine &line, const TString &startFolder, TConsoleWriter &console,
                 TConsoleWriter &errors);

} // namespace cubestrip
