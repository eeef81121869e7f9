// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <string>
#include <utility>

#include "../runtime/Api.h"
#include "../runtime/Object.h"

namespace cubestrip {

// A read or write that came up short. Not a runtime error: the loader chain
// catches these as a reader's refusal.
class CUBESTRIP_API TStreamException : public TException {
  public:
    TStreamException() : TException("cubestrip::TStreamException") {}

  protected:
    explicit TStreamException(std::string what) : TException(std::move(what)) {}
};

class CUBESTRIP_API TStreamReadException : public TStreamException {
  public:
    TStreamReadException() : TStreamException("Error reading from stream") {}
    TString ToString() const override { return u"Error reading from stream"; }
};

class CUBESTRIP_API TStreamWriteException : public TStreamException {
  public:
    TStreamWriteException() : TStreamException("Error writing to stream") {}
    TString ToString() const override { return u"Error writing to stream"; }
};

} // namespace cubestrip
