// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "runtime/Progress.h"

#include <utility>

namespace cubestrip {

namespace {
TProgressHook progressHook;
// The innermost scope of this thread; null when its reports go to the
// process-wide hook.
thread_local TProgressScope *threadScope = nullptr;
} // namespace

void SetProgressHook(TProgressHook hook) { progressHook = std::move(hook); }

TProgressScope::TProgressScope(TProgressHook hook) : _hook(std::move(hook)), _outer(threadScope)
{
    threadScope = this;
}

TProgressScope::~TProgressScope() { threadScope = _outer; }

void ReportProgress(int phase, int64_t done, int64_t total) noexcept
{
    const TProgressHook &hook = threadScope ? threadScope->Hook() : progressHook;
    if (!hook)
        return;
    try {
        hook(phase, done, total);
    } catch (...) {
        // Progress is a courtesy: it never stops the work it describes.
    }
}

} // namespace cubestrip
