// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <functional>

#include "../pixmap/Pixmap.h"
#include "../runtime/Strings.h"

namespace cubestrip {

// Loads the input as LoadPixmap does, reporting how many of its bytes the
// readers have read as loading progress (to this thread's hook). sizeKnown,
// when given, hears the file's size before reading starts.
PPixmap LoadReportingProgress(const TString &input, const std::function<void(int64_t)> &sizeKnown = {});

} // namespace cubestrip
