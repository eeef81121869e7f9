// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdio>

#include "../runtime/Api.h"
#include "../runtime/Path.h"
#include "../runtime/Strings.h"

namespace cubestrip {

// The console writer: UTF-8 lines ending in CR LF on a buffered C stream,
// flushed after every line. A failed write raises TStreamWriteException,
// unless the writer was made best-effort: messages for people on standard
// error must never change how the run ends. The lines scripts read encode
// each 16-bit unit by itself, as they always have; lines for people may join
// surrogate pairs into one character.
class TConsoleWriter {
  public:
    enum TFailure { RAISE_ON_FAILURE, IGNORE_FAILURE };
    enum TEncoding { EACH_UNIT, PAIRS_JOINED };

    explicit TConsoleWriter(FILE *out, TFailure failure = RAISE_ON_FAILURE, TEncoding encoding = EACH_UNIT)
        : _out(out), _failure(failure), _encoding(encoding)
    {
    }

    void WriteLine(const TString &text);
    // The classic lines end in CR LF on every platform; the option form's
    // end as the platform's text does (NativeLineEnd).
    void SetLineEnd(const TString &end);
    // The text as it is, no line end, flushed; for a line that rewrites itself.
    void WriteText(const TString &text);

    FILE *File() const { return _out; }

  private:
    FILE *_out;
    TFailure _failure;
    TEncoding _encoding;
    TString _lineEnd = u"\r\n";
};

// A name (of a file, a folder, an argument) as a person should see it on
// standard error, for a writer that joins pairs: the characters it stands for,
// read from its bytes as UTF-8 where names are bytes (Posix) and from its
// 16-bit units where they are UTF-16 (Windows). A name holding a control
// character or bytes that are no UTF-8 is quoted as the GNU tools quote names
// ('a'$'\n''b'), so it cannot steer the terminal and stays on one line, and a
// shell takes it back whole; the empty name is ''.
TString ShownName(const TString &name, TPathStyle style = NativePathStyle());

// A name as a JSON string, quotes and escapes included, for a writer that
// joins pairs: its characters read as ShownName reads them, each byte that is
// no UTF-8 as U+FFFD.
TString JsonString(const TString &name, TPathStyle style = NativePathStyle());

// A name in a line on standard output: on a terminal, one that ShownName
// quotes is shown so, so that a file name cannot retitle or clear the
// terminal; in a file or a pipe, and on a terminal where nothing needs
// quoting, the name as it is, byte for byte what scripts have always read.
TString ConsoleName(const TString &name, bool onTerminal, TPathStyle style = NativePathStyle());

} // namespace cubestrip
