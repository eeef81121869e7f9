// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "program/Messages.h"

#include <cstdint>
#include <string>

#include "program/Console.h"

namespace cubestrip {

namespace {

TString Number(int64_t n) { return StringFromBytes(std::to_string(n)); }

} // namespace

const char16_t kOutputIsInput[] = u"the output is the input file";

TString ReasonLine(const TString &name, const TString &reason)
{
    return u"cubestrip: " + ShownName(name) + u": " + reason;
}

TString WarningLine(const TString &name, const TString &text)
{
    return ReasonLine(name, u"warning: " + text);
}

TString UncoveredColumnsWarning(int edge, int factor)
{
    // The strip's size as the strip is made: (edge * 6) / factor by edge / factor.
    const int64_t width = int64_t(edge) * 6 / factor;
    const int height = edge / factor;
    const int64_t uncovered = width - 6 * height;
    return u"the face edge (" + Number(edge) + u") is not a multiple of the factor (" + Number(factor) +
           u"): the strip is " + Number(width) + u" x " + Number(height) + u" pixels and " +
           Number(uncovered) + (uncovered == 1 ? u" column belongs" : u" columns belong") + u" to no face";
}

} // namespace cubestrip
