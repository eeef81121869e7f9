// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "program/Console.h"

#include <cstdint>
#include <vector>

#include "stream/StreamExceptions.h"

namespace cubestrip {

// Writes text to a C stream as UTF-8 and turns names into forms that a terminal, a shell or a JSON
// reader can take. WriteLine adds the line end and hands on to WriteText, which encodes, writes
// and flushes. JsonString and ShownName first cut a name into pieces, either a character or bytes
// that decode to none, and then choose the output form piece by piece. They build 16-bit strings
// in which characters past U+FFFF are surrogate pairs, so it takes a writer made with PAIRS_JOINED
// to print such a pair as one character.
void TConsoleWriter::SetLineEnd(const TString &end) { _lineEnd = end; }

void TConsoleWriter::WriteLine(const TString &text) { WriteText(text + _lineEnd); }

void TConsoleWriter::WriteText(const TString &text)
{
    std::string bytes = _encoding == PAIRS_JOINED ? Utf8FromUtf16(text) : Utf8FromString(text);
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), _out) == bytes.size();
    // The flush is tried even after a short write. On a buffered stream fwrite can succeed while
    // the bytes still wait in memory, so a full disk may show up only here.
    if (std::fflush(_out) != 0)
        written = false;
    if (!written && _failure == RAISE_ON_FAILURE)
        throw TStreamWriteException();
}

namespace {

// One piece of a name: a character, or bytes that stand for none and can
// only be shown escaped.
struct TNamePiece {
    uint32_t character;
    std::string bytes; // not empty: no character
};

// The characters of a name whose units are bytes meant as UTF-8. Overlong
// forms, surrogates and values past U+10FFFF are no characters.
std::vector<TNamePiece> PiecesOfUtf8(const std::string &bytes)
{
    std::vector<TNamePiece> pieces;
    for (size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        // Length 0 marks a byte that can start no character: 0x80 to 0xBF are continuation bytes,
        // 0xC0 and 0xC1 could start only overlong forms, and 0xF5 and up would pass U+10FFFF.
        size_t length = lead < 0x80                   ? 1
                        : lead >= 0xC2 && lead < 0xE0 ? 2
                        : lead >= 0xE0 && lead < 0xF0 ? 3
                        : lead >= 0xF0 && lead < 0xF5 ? 4
                                                      : 0;
        uint32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        for (size_t k = 1; k < length; ++k) {
            const auto next = i + k < bytes.size() ? static_cast<unsigned char>(bytes[i + k]) : 0;
            if ((next & 0xC0) != 0x80) {
                length = 0;
                break;
            }
            c = c << 6 | (next & 0x3F);
        }
        // Indexed by length: the least value that needs that many bytes. E0 80 80 decodes to 0,
        // below 0x800, and is refused as overlong.
        const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (length == 0 || c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            // One byte is consumed, whatever length the lead promised, so the bytes after it are
            // decoded afresh: C3 41 gives the lone byte C3 and then the letter A.
            pieces.push_back({0, bytes.substr(i, 1)});
            ++i;
            continue;
        }
        pieces.push_back({c, std::string()});
        i += length;
    }
    return pieces;
}

// The characters of a UTF-16 name; a lone surrogate is none.
std::vector<TNamePiece> PiecesOfUtf16(const TString &name)
{
    std::vector<TNamePiece> pieces;
    for (size_t i = 0; i < name.size(); ++i) {
        const uint32_t unit = name[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
            name[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            pieces.push_back({0x10000 + ((unit - 0xD800) << 10) + (name[i + 1] - 0xDC00u), std::string()});
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            pieces.push_back({0, Utf8FromString(TString(1, name[i]))});
        } else {
            pieces.push_back({unit, std::string()});
        }
    }
    return pieces;
}

// C0, DEL and C1: what a terminal may take for a command.
bool IsControl(uint32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

bool IsShownAsItIs(const TNamePiece &piece) { return piece.bytes.empty() && !IsControl(piece.character); }

void AppendCharacter(TString &text, uint32_t c)
{
    if (c < 0x10000) {
        text += static_cast<char16_t>(c);
    } else {
        text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
}

// A byte in $'...' as bash reads it back: a letter escape where there is one,
// else three octal digits.
void AppendEscaped(TString &text, unsigned char byte)
{
    // Indexed by byte - 7, so the order matters: 7 is \a, 10 is \n, 13 is \r.
    static const char kLetters[] = "abtnvfr";
    if (byte >= 7 && byte <= 13) {
        text += u'\\';
        text += static_cast<char16_t>(kLetters[byte - 7]);
        return;
    }
    text += u'\\';
    text += static_cast<char16_t>(u'0' + (byte >> 6));
    text += static_cast<char16_t>(u'0' + ((byte >> 3) & 7));
    text += static_cast<char16_t>(u'0' + (byte & 7));
}

std::vector<TNamePiece> PiecesOf(const TString &name, TPathStyle style)
{
    return style == TPathStyle::Posix ? PiecesOfUtf8(BytesFromString(name)) : PiecesOfUtf16(name);
}

} // namespace

TString JsonString(const TString &name, TPathStyle style)
{
    TString text = u"\"";
    for (const TNamePiece &piece : PiecesOf(name, style)) {
        const uint32_t c = piece.bytes.empty() ? piece.character : 0xFFFD;
        if (c == u'"' || c == u'\\') {
            text += u'\\';
            text += static_cast<char16_t>(c);
        } else if (c < 0x20 || c == 0x7F) {
            static const char kHex[] = "0123456789abcdef";
            text += u"\\u00";
            text += static_cast<char16_t>(kHex[c >> 4]);
            text += static_cast<char16_t>(kHex[c & 15]);
        } else {
            AppendCharacter(text, c);
        }
    }
    return text + u"\"";
}

TString ShownName(const TString &name, TPathStyle style)
{
    const std::vector<TNamePiece> pieces = PiecesOf(name, style);
    // An empty name has no piece to fail the test, so it starts as not plain and reaches the ''
    // case below. Spaces and quotes count as plain.
    bool plain = !name.empty();
    for (const TNamePiece &piece : pieces)
        plain = plain && IsShownAsItIs(piece);
    TString text;
    if (plain) {
        for (const TNamePiece &piece : pieces)
            AppendCharacter(text, piece.character);
        return text;
    }
    // Runs of plain characters in '...', each ' as '\'', the rest in $'...'.
    if (name.empty())
        return u"''";
    // The inner loops repeat the test that chose the branch, so a pass takes at least one piece
    // and i moves on.
    for (size_t i = 0; i < pieces.size();) {
        if (IsShownAsItIs(pieces[i])) {
            text += u'\'';
            for (; i < pieces.size() && IsShownAsItIs(pieces[i]); ++i) {
                if (pieces[i].character == u'\'')
                    text += u"'\\''";
                else
                    AppendCharacter(text, pieces[i].character);
            }
            text += u'\'';
        } else {
            text += u"$'";
            for (; i < pieces.size() && !IsShownAsItIs(pieces[i]); ++i) {
                std::string bytes = pieces[i].bytes;
                // A piece without bytes is a control character here, below 0xA0, so it fits one
                // unit. U+0085 becomes the two bytes C2 85 and is shown as \302\205.
                if (bytes.empty())
                    bytes = Utf8FromUtf16(TString(1, char16_t(pieces[i].character)));
                for (char byte : bytes)
                    AppendEscaped(text, static_cast<unsigned char>(byte));
            }
            text += u'\'';
        }
    }
    return text;
}

// The result is the name untouched or ShownName's form of the whole, not a mix. An empty name
// returns early and stays empty, where ShownName would give ''.
TString ConsoleName(const TString &name, bool onTerminal, TPathStyle style)
{
    if (!onTerminal || name.empty())
        return name;
    const std::vector<TNamePiece> pieces =
        style == TPathStyle::Posix ? PiecesOfUtf8(BytesFromString(name)) : PiecesOfUtf16(name);
    for (const TNamePiece &piece : pieces)
        if (!IsShownAsItIs(piece))
            return ShownName(name, style);
    return name;
}

} // namespace cubestrip
