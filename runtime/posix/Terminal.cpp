// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "runtime/Platform.h"

#include <unistd.h>

namespace cubestrip {

int IsTerminal(FILE *stream) { return stream && isatty(fileno(stream)) ? 1 : 0; }

} // namespace cubestrip
