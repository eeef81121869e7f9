// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "../runtime/Api.h"
#include "../runtime/Result.h"
#include "../runtime/Strings.h"
#include "Console.h"
#include "Options.h"

namespace cubestrip {

// Exit statuses of the option form: 0 every strip written (or planned), 1
// one or more inputs failed, 2 the command line was refused before anything
// was read or written.
enum : int { OPTION_EXIT_OK = 0, OPTION_EXIT_FAILED = 1, OPTION_EXIT_USAGE = 2 };

// Where each input's strip goes, decided before anything is read.
struct TPlannedStrip {
    TString input;
    TString output;  // "-": standard output
    TString failure; // not empty: the input fails without being read
    bool toStdout = false;
};

// The inputs (wildcards expanded where the platform leaves that to the
// program) and where their strips go, or the usage error that stops the run:
// -o - or a file with several inputs, -o - with --json, two strips landing
// on one name.
TResult<std::vector<TPlannedStrip>> PlanStrips(const TOptionLine &line);

// Holds back a conversion while the crosses already held, with its own,
// would pass the limit; one alone always passes, so that a cross larger
// than the limit still converts, by itself.
class TMemoryGate {
  public:
    explicit TMemoryGate(int64_t limit) : _limit(limit) {}
    void Acquire(int64_t bytes);
    void Release(int64_t bytes);
    int64_t Held() const;

  private:
    mutable std::mutex _mutex;
    std::condition_variable _released;
    int64_t _limit;
    int64_t _held = 0;
    int _holders = 0;
};

// The whole run of the option form after start-up. out gets the PNG (-o -)
// or the JSON lines and nothing else; errors (best-effort) the lines for
// people. Returns the exit status.
int RunOptionForm(const std::vector<TString> &args, TConsoleWriter &out, TConsoleWriter &errors);

} // namespace cubestrip
