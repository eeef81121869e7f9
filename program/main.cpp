// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <cstdio>
#include <exception>
#include <string>

#include "program/CommandLine.h"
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
        const TString startFolder = EnterProgramFolder();
        const TCommandLine line = ParseCommandLine(ProgramArguments(argc, argv));
        TConsoleWriter console(stdout);
        TConsoleWriter errors(stderr, TConsoleWriter::IGNORE_FAILURE, TConsoleWriter::PAIRS_JOINED);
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
