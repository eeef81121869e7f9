// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

// Marks the library's namespace in its headers, which open it as
// "namespace cubestrip CUBESTRIP_API {". The libraries are built with every
// symbol hidden; what the headers declare is the API, and this makes it
// visible from a shared library.
#define CUBESTRIP_API __attribute__((visibility("default")))
