// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "program/CommandLine.h"
#include "program/OptionRun.h"
#include "program/Options.h"
#include "program/Run.h"
#include "program/Startup.h"
#include "runtime/Object.h"
#include "runtime/Platform.h"
#include "runtime/ProgramSupport.h"

using namespace cubestrip;

namespace {

// An error nobody caught: its text to standard error, each character cut to
// its low eight bits, no line end.
int ReportUncaught(const TString &text)
{
    std::string bytes = BytesFromString(text);
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        SetBinaryStandardStreams();
        // The program's large blocks are filled whole as soon as they are had.
        SetLargeBlockAdvice(true);
        const std::vector<TString> args = ProgramArguments(argc, argv);
        TConsoleWriter errors(stderr, TConsoleWriter::IGNORE_FAILURE, TConsoleWriter::PAIRS_JOINED);
        if (IsOptionForm(args)) {
            // Names resolve against the current folder here, and lines end
            // as the platform's do.
            TConsoleWriter out(stdout, TConsoleWriter::RAISE_ON_FAILURE, TConsoleWriter::PAIRS_JOINED);
            out.SetLineEnd(NativeLineEnd());
            errors.SetLineEnd(NativeLineEnd());
            return RunOptionForm(args, out, errors);
        }
        const TString startFolder = EnterProgramFolder();
        const TCommandLine line = ParseCommandLine(args);
        TConsoleWriter console(stdout);
        return RunConverter(line, startFolder, console, errors);
    } catch (const TObject &error) {
        return ReportUncaught(error.ToString());
    } catch (const std::string &text) {
        return ReportUncaught(StringFromBytes(text));
    } catch (const std::exception &error) {
        return ReportUncaught(StringFromBytes(error.what()));
    } catch (...) {
        return ReportUncaught(u"Unknown error");
    }
}
