// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include "../runtime/Api.h"
#include "../runtime/Strings.h"

namespace cubestrip {

// The lines for people on standard error, in both forms of the command
// line: "cubestrip: NAME: REASON", and for a conversion that succeeded but
// may not have done what was meant, "cubestrip: NAME: warning: TEXT". Names
// are shown as their owner would type them.
TString ReasonLine(const TString &name, const TString &reason);
TString WarningLine(const TString &name, const TString &text);

// The run's own reason for refusing to save.
extern const char16_t kOutputIsInput[];

// The warning for a strip whose faces leave columns uncovered: the factor
// does not divide the edge.
TString UncoveredColumnsWarning(int edge, int factor);

} // namespace cubestrip
