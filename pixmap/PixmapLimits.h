// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

// Inside the library only: not installed.

#include <cstddef>
#include <cstdint>
#include <limits>

namespace cubestrip {

// What one stream transfer or one row may carry: the counts of ReadBytes,
// SkipBytes and the pixel-run calls are ints, and so is a pixmap's pitch.
constexpr int64_t MAX_BYTE_COUNT = std::numeric_limits<int32_t>::max();

// What a whole pixmap or a whole file may hold: sides and pitch are ints, so
// their products are far from the 64-bit limit, but not from the address
// space of a 32-bit build.
constexpr int64_t MAX_BLOCK_BYTES = std::numeric_limits<ptrdiff_t>::max();

} // namespace cubestrip
