// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include "../runtime/Api.h"
#include "../runtime/Object.h"

namespace cubestrip CUBESTRIP_API {

// A read or write that came up short. Not a runtime error: the loader chain
// catches these as a reader's refusal.
class TStreamException : public TObject {};

class TStreamReadException : public TStreamException {
  public:
    TString ToString() const override { return u"Error reading from stream"; }
};

class TStreamWriteException : public TStreamException {
  public:
    TString ToString() const override { return u"Error writing to stream"; }
};

} // namespace cubestrip
