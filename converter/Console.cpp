// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "converter/Console.h"

#include "stream/StreamExceptions.h"

namespace cubestrip {

// Text and line end go out in one call, with one flush.
void TConsoleWriter::WriteLine(const TString &text) { WriteText(text + u"\r\n"); }

void TConsoleWriter::WriteText(const TString &text)
{
    std::string bytes = Utf8FromString(text);
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), _out) == bytes.size();
    // Buffered bytes may fail only when flushed, so a full count from fwrite does not yet prove
    // success.
    if (std::fflush(_out) != 0)
        written = false;
    if (!written && _failure == RAISE_ON_FAILURE)
        throw TStreamWriteException();
}

} // namespace cubestrip
