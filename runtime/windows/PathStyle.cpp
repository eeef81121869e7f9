// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "runtime/Path.h"

TPathStyle NativePathStyle() { return TPathStyle::Windows; }
