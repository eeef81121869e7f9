// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "program/Options.h"

#include <cstdint>
#include <optional>

#include "program/Console.h"

namespace cubestrip {

namespace {

// Values above this are no count of anything the run could use.
constexpr int64_t kMaxNumber = 1000000;

// The whole text as a decimal number, nothing else: no sign, no space, no
// other base.
std::optional<int> DecimalNumber(const TString &text)
{
    // An empty text would skip the loop and come back as 0, so it is refused here; "--jobs=" ends
    // that way.
    if (text.empty())
        return std::nullopt;
    int64_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        // Testing after each digit rules out overflow: value is at most 1000000 before a step, so
        // at most 10000009 after it, and the cast to int below loses nothing. Leading zeros are
        // accepted, so "007" reads as 7.
        if (value > kMaxNumber)
            return std::nullopt;
    }
    return static_cast<int>(value);
}

// A text in a usage line, in quotes; one that needs more than quotes is shown
// as the stderr names are.
TString Quoted(const TString &text)
{
    const TString shown = ShownName(text);
    return shown == text ? u"'" + text + u"'" : shown;
}

// The option is named as it was typed, short or long: "-f x" is refused with "-f takes 1, 2, 4, 8,
// 16 or 32, not" and then the quoted value.
TFailure BadValue(const TString &option, const TString &value, const char16_t *wanted)
{
    return TFailure(option + u" takes " + wanted + u", not " + Quoted(value));
}

enum class TKind { OUTPUT, FACTOR, LAYOUT, FILTER, LINEAR, JOBS, DRY_RUN, QUIET, JSON, HELP, VERSION };

struct TOptionName {
    const char16_t *shortName; // empty: none
    const char16_t *longName;
    TKind kind;
    // Decides whether ParseOptionLine may use up the next argument; an option without a value is
    // refused when "=" follows it.
    bool takesValue;
};

constexpr TOptionName kOptions[] = {
    {u"-o", u"--output", TKind::OUTPUT, true},    {u"-f", u"--factor", TKind::FACTOR, true},
    {u"-l", u"--layout", TKind::LAYOUT, true},    {u"", u"--filter", TKind::FILTER, true},
    {u"", u"--linear", TKind::LINEAR, false},     {u"-j", u"--jobs", TKind::JOBS, true},
    {u"-n", u"--dry-run", TKind::DRY_RUN, false}, {u"-q", u"--quiet", TKind::QUIET, false},
    {u"", u"--json", TKind::JSON, false},         {u"-h", u"--help", TKind::HELP, false},
    {u"", u"--version", TKind::VERSION, false},
};

const TOptionName *FindOption(const TString &name)
{
    // Names must match whole: "--out" is not taken for --output, and "-f4" is unknown while "-f=4"
    // works.
    for (const TOptionName &option : kOptions)
        if (name == option.longName || (option.shortName[0] != 0 && name == option.shortName))
            return &option;
    return nullptr;
}

// Sets what one option with its value asks for.
std::optional<TFailure> Apply(TOptionLine &line, const TOptionName &option, const TString &name,
                              const TString &value)
{
    // Each case overwrites its field, so a repeated option counts as last given: "-f 2 -f 4"
    // leaves 4.
    switch (option.kind) {
    case TKind::OUTPUT:
        if (value.empty())
            return TFailure(name + u" takes a file, a folder or -, not an empty name");
        line.output = value;
        line.outputGiven = true;
        break;
    case TKind::FACTOR: {
        const std::optional<int> factor = DecimalNumber(value);
        if (!factor ||
            !(*factor == 1 || *factor == 2 || *factor == 4 || *factor == 8 || *factor == 16 || *factor == 32))
            return BadValue(name, value, u"1, 2, 4, 8, 16 or 32");
        line.factor = *factor;
        break;
    }
    case TKind::LAYOUT:
        if (value == u"auto")
            line.layout = TCrossLayout::Auto;
        else if (value == u"vertical")
            line.layout = TCrossLayout::Vertical;
        else if (value == u"horizontal")
            line.layout = TCrossLayout::Horizontal;
        else
            return BadValue(name, value, u"auto, vertical or horizontal");
        break;
    case TKind::FILTER:
        if (value == u"bilinear")
            line.filter = TShrinkFilter::Bilinear;
        else if (value == u"box")
            line.filter = TShrinkFilter::Box;
        else
            return BadValue(name, value, u"bilinear or box");
        break;
    case TKind::JOBS: {
        const std::optional<int> jobs = DecimalNumber(value);
        // 0 is refused although the field uses it for one job per processor; leaving the option
        // out is how to get that. 1000000 still passes, 1000001 does not.
        if (!jobs || *jobs < 1)
            return BadValue(name, value, u"a whole number from 1 up");
        line.jobs = *jobs;
        break;
    }
    case TKind::LINEAR: line.linear = true; break;
    case TKind::DRY_RUN: line.dryRun = true; break;
    case TKind::QUIET: line.quiet = true; break;
    case TKind::JSON: line.json = true; break;
    case TKind::HELP: line.answer = TOptionLine::HELP; break;
    case TKind::VERSION: line.answer = TOptionLine::VERSION; break;
    }
    return std::nullopt;
}

// "-" alone is too short to be an option, but "--" does count as one, so the parser has to test
// for it first.
bool IsOptionText(const TString &argument) { return argument.size() > 1 && argument[0] == u'-'; }

} // namespace

bool IsOptionForm(const std::vector<TString> &args)
{
    if (args.size() < 2 || !IsOptionText(args[1]))
        return false;
    if (args.size() == 2 && (args[1] == u"--help" || args[1] == u"-h" || args[1] == u"--version"))
        return false;
    return true;
}

TResult<TOptionLine> ParseOptionLine(const std::vector<TString> &args)
{
    TOptionLine line;
    size_t i = 1;
    bool afterEnd = false;
    for (; i < args.size(); ++i) {
        const TString &argument = args[i];
        // Has to come before the lookup, which would call "--" unknown. The break skips the loop's
        // own increment, hence the one here.
        if (argument == u"--") {
            afterEnd = true;
            ++i;
            break;
        }
        if (!IsOptionText(argument))
            break;
        // The value follows "=" or is the next argument.
        const size_t equals = argument.find(u'=');
        // Without "=", equals is npos and the whole argument is the name. Only the first "="
        // splits: "--output=a=b.png" gives the value "a=b.png".
        const TString name = argument.substr(0, equals);
        const TOptionName *option = FindOption(name);
        if (!option)
            return TFailure(u"unknown option " + Quoted(name));
        TString value;
        if (option->takesValue) {
            if (equals != TString::npos) {
                value = argument.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                // The next argument is taken whatever it looks like, so "-o -n" writes to "-n" and
                // does not ask for a dry run. The increment keeps the loop from reading the value
                // again as an option.
                value = args[++i];
            } else {
                return TFailure(name + u" needs a value");
            }
        } else if (equals != TString::npos) {
            return TFailure(name + u" takes no value");
        }
        if (std::optional<TFailure> refused = Apply(line, *option, name, value))
            return *refused;
        // --help and --version answer at once, whatever else is given.
        if (line.answer != TOptionLine::CONVERT)
            return line;
    }
    // Goes on where the first loop stopped: at the first argument that is no option, just after
    // "--", or at the end.
    for (; i < args.size(); ++i) {
        const TString &argument = args[i];
        if (!afterEnd && IsOptionText(argument))
            return TFailure(u"options come before the inputs: " + Quoted(argument) +
                            u" (put -- before an input whose name starts with -)");
        if (!afterEnd && argument == u"-")
            return TFailure(std::string_view("a cross cannot be read from standard input; name its file"));
        // Order, duplicates and empty names are kept as given. After "--", even "-" and "-n"
        // arrive here as plain names.
        line.inputs.push_back(argument);
    }
    // Options alone, as in "cubestrip -n", end here; --help and --version have returned before and
    // need no input.
    if (line.inputs.empty())
        return TFailure(std::string_view("no input given"));
    return line;
}

} // namespace cubestrip
