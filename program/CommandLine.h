// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <vector>

#include "../runtime/Api.h"
#include "../runtime/Path.h"
#include "../runtime/Strings.h"

namespace cubestrip {

// What the program's arguments ask for: args[0] is the program, args[1] the
// input path, args[2] the shrink factor.
struct TCommandLine {
    enum TOption { NO_OPTION, HELP, VERSION };

    TString input = u"Atmosphere.bmp";
    // False when input is the default.
    bool inputGiven = false;
    // --help, -h or --version as the only argument; the run answers it unless
    // a file of that name sits in the program's folder.
    TOption option = NO_OPTION;
    // The factor as given (empty when none was) and as read; 1 when none was.
    TString factorText;
    int factor = 1;
    // Arguments past the factor, which nothing reads.
    std::vector<TString> extra;
};

TCommandLine ParseCommandLine(const std::vector<TString> &args);

// Whether an argument was meant as an option: it starts with "-", or is
// "/?" where that asks Windows programs for help.
bool LooksLikeOption(const TString &argument, TPathStyle style);

// The shrink factors a strip can be made with: 1, 2, 4, 8, 16 and 32.
bool IsAcceptedFactor(int factor);

// Reads an integer the way the factor argument is read: leading white space,
// one optional sign, "$" for hexadecimal or "%" for binary, digits up to the
// first non-digit; 32-bit wrap-around, no errors.
int ReadFactor(const TString &text);

} // namespace cubestrip
