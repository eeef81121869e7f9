// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

// Inside the library and its tests only: not installed.

#include <cstdint>

namespace cubestrip {

// Told the bytes of every pixel block Create allocates. None is set in the
// program; a test sets one to show that a refused image header made no
// pixmap, or raises to make an allocation fail. What it raises reaches
// Create's caller, the block given back. Returns the observer it replaces.
using TPixmapBlockObserver = void (*)(int64_t bytes);
TPixmapBlockObserver SetPixmapBlockObserver(TPixmapBlockObserver observer);

} // namespace cubestrip
