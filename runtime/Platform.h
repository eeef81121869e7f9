// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>
#include <vector>

#include "Api.h"
#include "Strings.h"

namespace cubestrip {

// The few process services the program needs, behind one small layer so the
// rest of the code does not care which platform it runs on.

// The full path of the running program's own file; empty when unknown.
CUBESTRIP_API TString ProgramFilePath();

// Pixel blocks of 8 MB and more are backed by large pages where the system
// offers them, and on Linux a short-lived thread of the block's own makes its
// pages present, so that the system's zeroing of new pages runs beside the
// work that fills them. Off at start, so that a program using the library
// gets no thread it did not ask for; the cubestrip program turns it on. Safe
// to call from any thread.
CUBESTRIP_API void SetLargeBlockAdvice(bool on);

// Makes standard output and standard error write bytes exactly as given: on
// Windows the C runtime would otherwise turn every LF into CR LF.
CUBESTRIP_API void SetBinaryStandardStreams();

// A zero-filled block of at least bytes bytes starting on a multiple of
// alignment (a power of two, at most 4096); null when memory is short. Give
// it back with FreeAligned only.
CUBESTRIP_API void *AllocateAligned(size_t bytes, size_t alignment);
CUBESTRIP_API void FreeAligned(void *block);

// What a path names, as far as reading it goes.
enum : int {
    PATH_MISSING = 0,
    PATH_FOLDER = 1,
    PATH_UNREADABLE = 2,
    PATH_READABLE = 3,
    PATH_SOCKET = 4,
    PATH_REFUSED = 5
};

// Looks at the path (relative to the working directory) without reading any
// of it: missing, a folder, something that cannot be opened for reading (no
// permission), a readable file, a socket, or a name the system refuses for a
// reason of its own (a link loop, a file where a folder must be, a name too
// long); for that last one, systemReason (when given) gets the system's own
// words.
CUBESTRIP_API int PathKind(const TString &path, TString *systemReason = nullptr);

// The working directory as a full path; empty when unknown.
CUBESTRIP_API TString WorkingDirectory();

// 1 when the C stream goes to a terminal (a console on Windows), else 0.
CUBESTRIP_API int IsTerminal(FILE *stream);

// Bytes written straight to the stream's file when a signal ends the
// process, such as what erases a line that rewrites itself on a terminal: on
// POSIX every catchable signal whose default action ends the process, on
// Windows none. A later call replaces the bytes; empty bytes (or a null
// stream) take them back. At most 256 bytes: longer ones are not kept, and
// give 0. The stream's buffer is not flushed then, so flush what comes
// before. 1 when kept (or taken back).
CUBESTRIP_API int SetFatalSignalText(FILE *stream, std::string_view bytes);

// 1 when both paths name one existing file (the same file reached through a
// link counts), else 0. Backslashes separate folders, as when opening.
CUBESTRIP_API int SameFile(const TString &a, const TString &b);

} // namespace cubestrip
