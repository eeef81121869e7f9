// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <exception>
#include <memory>
#include <string>

#include "Api.h"
#include "Strings.h"

namespace cubestrip {

// Root of the class library's object model. Objects are shared by reference
// (std::shared_ptr); the null object is nullptr.
class CUBESTRIP_API TObject {
  public:
    virtual ~TObject() = default;

    // The text an uncaught error shows; by default the class name.
    virtual TString ToString() const;
};

using PObject = std::shared_ptr<TObject>;

// The root of the library's exceptions: a TObject, whose ToString() is the
// text an uncaught error shows, and a std::exception, so that a caller's
// catch (const std::exception &) sees them too; what() is that text in UTF-8.
class CUBESTRIP_API TException : public TObject, public std::exception {
  public:
    const char *what() const noexcept override { return _what.c_str(); }

  protected:
    explicit TException(std::string what) : _what(std::move(what)) {}

  private:
    std::string _what;
};

// An error that carries a message and ends the run when nobody catches it.
class CUBESTRIP_API TRuntimeException : public TException {
  public:
    explicit TRuntimeException(TString message);
    explicit TRuntimeException(std::string_view message);

    TString ToString() const override { return _message; }
    const TString &Message() const { return _message; }

  private:
    TString _message;
};

// Raised by a base-class operation that a subclass should have overridden.
class CUBESTRIP_API TNullMethodException : public TRuntimeException {
  public:
    TNullMethodException() : TRuntimeException(std::string_view("Attempt to call abstract method")) {}
};

} // namespace cubestrip
