// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "runtime/Progress.h"

#include <utility>

namespace cubestrip {

namespace {
TProgressHook progressHook;
} // namespace

void SetProgressHook(TProgressHook hook) { progressHook = std::move(hook); }

void ReportProgress(int phase, int64_t done, int64_t total) noexcept
{
    if (!progressHook)
        return;
    try {
        progressHook(phase, done, total);
    } catch (...) {
        // Progress is a courtesy: it never stops the work it describes.
    }
}

} // namespace cubestrip
