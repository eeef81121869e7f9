// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <vector>

#include "../converter/Convert.h"
#include "../runtime/Result.h"
#include "../runtime/Strings.h"

namespace cubestrip {

// The option form of the command line, for scripts and people:
//   cubestrip [OPTIONS] [--] INPUT...
// It is the form when the first argument starts with "-" and is not "-"
// alone, and is not --help, -h or --version given alone (those keep the
// classic form's answer).
bool IsOptionForm(const std::vector<TString> &args);

struct TOptionLine {
    enum TAnswer { CONVERT, HELP, VERSION };
    TAnswer answer = CONVERT;
    // -o as given; empty when none was. What kind of place it names is
    // decided against the file system when the run is planned.
    TString output;
    bool outputGiven = false;
    int factor = 1;
    TCrossLayout layout = TCrossLayout::Auto;
    TShrinkFilter filter = TShrinkFilter::Bilinear;
    bool linear = false;
    int jobs = 0; // 0: one for each processor
    bool dryRun = false;
    bool quiet = false;
    bool json = false;
    std::vector<TString> inputs;
};

// Reads the option form; args[0] is the program. A usage error's reason is
// the words of the usage line ("unknown option --frobnicate").
TResult<TOptionLine> ParseOptionLine(const std::vector<TString> &args);

} // namespace cubestrip
