#pragma once

#include <cstdio>

#include "runtime/Strings.h"

// The console writer: UTF-8 lines ending in CR LF on a buffered C stream,
// flushed after every line. A failed write raises TStreamWriteException.
class TConsoleWriter {
public:
    explicit TConsoleWriter(FILE *out) : _out(out) {}

    void WriteLine(const TString &text);

private:
    FILE *_out;
};
