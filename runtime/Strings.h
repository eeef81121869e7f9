// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <string>
#include <string_view>

#include "Api.h"

namespace cubestrip {

// Text is a sequence of 16-bit character units. Where text meets bytes
// (arguments, file names, ReadLine, ReadString) one byte is one character.
using TString = std::u16string;

// Each byte becomes the character with the same code (0..255).
CUBESTRIP_API TString StringFromBytes(std::string_view bytes);

// Each character becomes its low 8 bits.
CUBESTRIP_API std::string BytesFromString(const TString &text);

// UTF-8, each 16-bit unit encoded by itself (a surrogate pair becomes two
// three-byte sequences).
CUBESTRIP_API std::string Utf8FromString(const TString &text);

// UTF-8 of the text read as UTF-16: a surrogate pair becomes one four-byte
// sequence; a lone surrogate is encoded by itself.
CUBESTRIP_API std::string Utf8FromUtf16(const TString &text);

// Lower-cases A..Z only.
CUBESTRIP_API TString LowerCaseAscii(TString text);

} // namespace cubestrip
