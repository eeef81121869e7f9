#include "ProgramRunner.h"

#include "Process.h"
#include "TestSupport.h"

// Windows has no pseudo-terminals to hand a child, and a test never runs
// with privileges it would have to drop.
std::string ProgramRunUnsupported(const ProgramRun &how)
{
    if (how.errorOnTerminal)
        return "no pseudo-terminal for standard error on Windows";
    return std::string();
}

ProgramResult RunProgram(const std::string &program, const std::vector<std::string> &args, const ProgramRun &how)
{
    TempDir scratch;
    TProcessOptions options;
    options.workDir = how.workingDirectory;
    const TProcessResult run = RunProcess(program, args, scratch.Path().string(), options);
    ProgramResult result;
    result.status = run.status;
    result.out = run.out;
    result.err = run.err;
    return result;
}

ProgramResult RunCommandLine(const std::string &commandLine)
{
    TempDir scratch;
    const TProcessResult run = RunProcess("C:\\windows\\system32\\cmd.exe", {"/d", "/s", "/c", commandLine},
                                          scratch.Path().string());
    ProgramResult result;
    result.status = run.status;
    result.out = run.out;
    result.err = run.err;
    return result;
}

std::string ShellQuote(const std::string &text) { return "\"" + text + "\""; }
