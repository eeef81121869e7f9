#pragma once

// Starts a program as a child process and catches what it prints. The one
// place the tests spawn processes, so a platform swaps it whole.

#include <string>
#include <vector>

struct ProgramRun {
    std::string workingDirectory; // empty: the test's own
    // Drop root's privileges to those of an ordinary user first, so that
    // permission checks apply.
    bool unprivileged = false;
    // Standard error goes to a pseudo-terminal instead of a file.
    bool errorOnTerminal = false;
};

struct ProgramResult {
    int status = -1; // the exit status; -1 when it did not exit by itself
    std::string out;
    std::string err;
};

// Whether this platform can run the program as ProgramRun asks; a reason
// when it cannot.
std::string ProgramRunUnsupported(const ProgramRun &how);

ProgramResult RunProgram(const std::string &program, const std::vector<std::string> &args, const ProgramRun &how);

// Runs one command line through the platform's shell.
ProgramResult RunCommandLine(const std::string &commandLine);

// The text quoted for that shell, as one word.
std::string ShellQuote(const std::string &text);
