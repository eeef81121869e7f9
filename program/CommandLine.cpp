// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "program/CommandLine.h"

#include <cstdint>

namespace cubestrip {

namespace {

// Turns the argument vector into a TCommandLine by position alone, without looking at the file
// system or reporting errors. ParseCommandLine hands the third argument to ReadFactor, which
// yields some int for whatever text it gets, so a caller has to ask IsAcceptedFactor before
// dividing by the result.
bool IsFactorSpace(char16_t c) { return c == 32 || (c >= 9 && c <= 13); }

int DigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    // At or above each base ReadFactor uses, so a non-digit and a digit too large for the base end
    // the number by the same test.
    return 99;
}

} // namespace

int ReadFactor(const TString &text)
{
    size_t i = 0;
    while (i < text.size() && IsFactorSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    uint32_t base = 10;
    if (i < text.size() && text[i] == u'%') {
        base = 2;
        ++i;
    } else if (i < text.size() && text[i] == u'$') {
        base = 16;
        ++i;
    }
    // Unsigned arithmetic gives the 32-bit two's-complement wrap-around.
    uint32_t value = 0;
    for (; i < text.size(); ++i) {
        int digit = DigitValue(text[i]);
        if (static_cast<uint32_t>(digit) >= base)
            break;
        // "$1F" gives 1, then 1 * 16 + 15 = 31; "%102" stops at the 2 and gives 2.
        value = value * base + static_cast<uint32_t>(digit);
    }
    if (negative)
        value = 0u - value;
    return static_cast<int>(value);
}

bool LooksLikeOption(const TString &argument, TPathStyle style)
{
    return (!argument.empty() && argument[0] == u'-') || (style == TPathStyle::Windows && argument == u"/?");
}

bool IsAcceptedFactor(int factor)
{
    return factor == 1 || factor == 2 || factor == 4 || factor == 8 || factor == 16 || factor == 32;
}

TCommandLine ParseCommandLine(const std::vector<TString> &args)
{
    TCommandLine line;
    if (args.size() >= 2) {
        line.input = args[1];
        line.inputGiven = true;
    }
    if (args.size() == 2) {
        // Compared only when the argument stands alone: "--help 2" stays an input name with factor
        // 2.
        if (line.input == u"--help" || line.input == u"-h")
            line.option = TCommandLine::HELP;
        else if (line.input == u"--version")
            line.option = TCommandLine::VERSION;
    }
    if (args.size() >= 3) {
        line.factorText = args[2];
        line.factor = ReadFactor(line.factorText);
        // With exactly three arguments begin() + 3 is end(), which leaves extra empty.
        line.extra.assign(args.begin() + 3, args.end());
    }
    return line;
}

} // namespace cubestrip
