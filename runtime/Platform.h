// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>
#include <vector>

#include "Api.h"
#include "Strings.h"

namespace cubestrip CUBESTRIP_API {

// The few process services the program needs, behind one small layer so the
// rest of the code does not care which platform it runs on.

// The full path of the running program's own file; empty when unknown.
TString ProgramFilePath();

// Makes path the working directory; an empty path changes nothing. Returns 1
// on success, else 0.
int ChangeWorkingDirectory(const TString &path);

// A hint that a freshly allocated block of memory from AllocateAligned will be
// filled whole: where the platform can back it with large pages, which makes
// the first touch of each page and every later access cheaper, it is asked
// to, and where it can make the pages present on a thread of their own (on
// Linux), that thread starts, so that the system's zeroing of new pages runs
// beside the work that fills them; FreeAligned stops and waits for it.
// Changes nothing that can be observed but speed, threads and when memory is
// taken. Does nothing unless SetLargeBlockAdvice turned it on.
void AdviseLargeBlock(void *block, size_t bytes);

// Turns AdviseLargeBlock on or off for the whole process; off at start, so
// that a program using the library gets no thread it did not ask for. The
// cubestrip program turns it on. Safe to call from any thread.
CUBESTRIP_API void SetLargeBlockAdvice(bool on);

// The process arguments, element 0 the program. On POSIX each byte of argv
// becomes one character; on Windows they come from the UTF-16 command line,
// so names in any script reach the program whole.
std::vector<TString> ProgramArguments(int argc, char **argv);

// Makes standard output and standard error write bytes exactly as given: on
// Windows the C runtime would otherwise turn every LF into CR LF.
void SetBinaryStandardStreams();

// A zero-filled block of at least bytes bytes starting on a multiple of
// alignment (a power of two, at most 4096); null when memory is short. Give
// it back with FreeAligned only.
void *AllocateAligned(size_t bytes, size_t alignment);
void FreeAligned(void *block);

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
int PathKind(const TString &path, TString *systemReason = nullptr);

// The working directory as a full path; empty when unknown.
TString WorkingDirectory();

// 1 when the C stream goes to a terminal (a console on Windows), else 0.
int IsTerminal(FILE *stream);

// Bytes written straight to the stream's file when a signal ends the
// process, such as what erases a line that rewrites itself on a terminal: on
// POSIX every catchable signal whose default action ends the process, on
// Windows none. A later call replaces the bytes; empty bytes (or a null
// stream) take them back. At most 256 bytes: longer ones are not kept, and
// give 0. The stream's buffer is not flushed then, so flush what comes
// before. 1 when kept (or taken back).
int SetFatalSignalText(FILE *stream, std::string_view bytes);

// 1 when both paths name one existing file (the same file reached through a
// link counts), else 0. Backslashes separate folders, as when opening.
int SameFile(const TString &a, const TString &b);

} // namespace cubestrip
