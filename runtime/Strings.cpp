// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "runtime/Strings.h"

#include <cstdint>

namespace cubestrip {

// Converts between 16-bit text and bytes in two ways: one unit per byte, or as UTF-8. Bytes
// survive a round trip through text, but units above 0xFF lose their high half on the way to
// bytes. Both UTF-8 functions share AppendUtf8 and differ in whether a surrogate pair is joined
// first.
TString StringFromBytes(std::string_view bytes)
{
    TString text(bytes.size(), u'\0');
    // Going through unsigned char matters where char is signed: byte 0xE9 would otherwise
    // sign-extend to 0xFFE9 instead of 0x00E9.
    for (size_t i = 0; i < bytes.size(); ++i)
        text[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]));
    return text;
}

std::string BytesFromString(const TString &text)
{
    std::string bytes(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i)
        bytes[i] = static_cast<char>(text[i] & 0xFF);
    return bytes;
}

namespace {

void AppendUtf8(std::string &out, uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Surrogates passed in singly land here too: 0xD800 becomes ED A0 80.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

} // namespace

std::string Utf8FromString(const TString &text)
{
    std::string out;
    out.reserve(text.size());
    for (char16_t unit : text)
        AppendUtf8(out, unit);
    return out;
}

std::string Utf8FromUtf16(const TString &text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // The bounds test precedes the read of the next unit, so a high surrogate at the end is
        // encoded alone.
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // For example, 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            AppendUtf8(out,
                       0x10000 + ((uint32_t(text[i]) - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00));
            ++i;
        } else {
            AppendUtf8(out, text[i]);
        }
    }
    return out;
}

TString LowerCaseAscii(TString text)
{
    for (char16_t &c : text)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return text;
}

} // namespace cubestrip
