// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdio>

#include "../runtime/Api.h"
#include "../runtime/Strings.h"

namespace CUBESTRIP_API cubestrip {

// The console writer: UTF-8 lines ending in CR LF on a buffered C stream,
// flushed after every line. A failed write raises TStreamWriteException,
// unless the writer was made best-effort: messages for people on standard
// error must never change how the run ends.
class TConsoleWriter {
  public:
    enum TFailure { RAISE_ON_FAILURE, IGNORE_FAILURE };

    explicit TConsoleWriter(FILE *out, TFailure failure = RAISE_ON_FAILURE) : _out(out), _failure(failure) {}

    void WriteLine(const TString &text);
    // The text as it is, no line end, flushed; for a line that rewrites itself.
    void WriteText(const TString &text);

    FILE *File() const { return _out; }

  private:
    FILE *_out;
    TFailure _failure;
};

} // namespace cubestrip
