// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

// Inside the library only: not installed.

#include <cstddef>

namespace cubestrip {

// A hint that a freshly allocated block of memory from AllocateAligned will be
// filled whole: where the platform can back it with large pages, which makes
// the first touch of each page and every later access cheaper, it is asked
// to, and where it can make the pages present on a thread of their own (on
// Linux), that thread starts, so that the system's zeroing of new pages runs
// beside the work that fills them; FreeAligned stops and waits for it.
// Changes nothing that can be observed but speed, threads and when memory is
// taken. Does nothing unless SetLargeBlockAdvice turned it on.
void AdviseLargeBlock(void *block, size_t bytes);

} // namespace cubestrip
