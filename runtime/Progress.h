// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <functional>

#include "Api.h"

namespace cubestrip {

// Long pieces of work say how far they are through one process-wide hook.
// The library only reports; whether and how it is shown is the program's
// business, and with no hook set a report costs one test.

enum : int { PROGRESS_LOADING = 1, PROGRESS_BUILDING = 2, PROGRESS_WRITING = 3 };

// done of total units of the phase are finished; total may be 0 when unknown.
using TProgressHook = std::function<void(int phase, int64_t done, int64_t total)>;

// Installs the hook (an empty one removes it). Set-up only: set it before
// other threads work with the library. The hook runs on whichever thread
// does the work, so with threads it must be safe to call from each.
CUBESTRIP_API void SetProgressHook(TProgressHook hook);

// While it lives, this thread's reports go to its hook instead of the
// process-wide one: one call's progress, as ConvertCross gives it, without
// touching what other threads report. Scopes nest; an empty hook silences
// the thread's reports. Made and ended on the thread it serves, the
// innermost first.
class CUBESTRIP_API TProgressScope {
  public:
    explicit TProgressScope(TProgressHook hook);
    ~TProgressScope();
    TProgressScope(const TProgressScope &) = delete;
    TProgressScope &operator=(const TProgressScope &) = delete;

    const TProgressHook &Hook() const { return _hook; }

  private:
    TProgressHook _hook;
    TProgressScope *_outer;
};

// Calls the hook, if any. Safe inside libpng callbacks: whatever the hook
// raises is dropped here.
CUBESTRIP_API void ReportProgress(int phase, int64_t done, int64_t total) noexcept;

} // namespace cubestrip
