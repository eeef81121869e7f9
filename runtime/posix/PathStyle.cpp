// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "runtime/Path.h"

namespace cubestrip {

TPathStyle NativePathStyle() { return TPathStyle::Posix; }

} // namespace cubestrip
