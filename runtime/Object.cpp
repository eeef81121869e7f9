// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "runtime/Object.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace cubestrip {

TString TObject::ToString() const
{
    // The runtime's default text for an object is its class name.
    const char *mangled = typeid(*this).name();
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    return StringFromBytes(status == 0 && demangled ? demangled.get() : mangled);
}

TRuntimeException::TRuntimeException(TString message)
    : TException(Utf8FromUtf16(message)), _message(std::move(message))
{
}

TRuntimeException::TRuntimeException(std::string_view message) : TRuntimeException(StringFromBytes(message))
{
}

} // namespace cubestrip
