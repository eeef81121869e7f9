// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

// CUBESTRIP_API marks each declaration of the library's interface. The
// library is built with every symbol hidden: only what is marked leaves a
// shared library (exported from a DLL, imported by its users); a static
// library's users on Windows define CUBESTRIP_STATIC, as its CMake package
// and pkg-config file do. The build writes the definitions for its platform.
#include "CubestripExport.h"
