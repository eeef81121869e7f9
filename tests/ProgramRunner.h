// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

// Child processes: programs started and their output caught, and test code
// run in a copy of this process. The one place the tests spawn processes, so
// a platform swaps it whole (the POSIX side is tests/posix/ProgramRunner.cpp,
// Windows has its own beside it).
// Arguments are UTF-8; on Windows they reach the program as UTF-16 through
// its command line. Standard input is empty.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TChildOptions {
    // Run as UnprivilegedOwner() when this process is the superuser.
    bool unprivileged = false;
    // Files may grow to this many bytes; writes beyond fail (with no signal).
    int64_t fileSizeLimit = -1;
    // No thread or process can be started (a process limit of 0, as
    // `ulimit -u` or a cgroup's pids.max sets it). The superuser is exempt
    // from that limit: with it, run unprivileged.
    bool noNewThreads = false;
};

// Runs body in a child process and returns what it returned (0..255); -1
// where there are no child processes of that kind, or the child did not end
// by returning. Exceptions leaving body end the child with 254.
int RunInChild(const std::function<int()> &body, const TChildOptions &options = {});

enum class TSignal {
    Interrupt,
    Terminate,
    Hangup,
    FileSizeLimit,
    Quit,
    User1,
    User2,
    Alarm,
    VirtualAlarm,
    Profile,
    BrokenPipe,
};

// True where a running program can be sent the signals above.
bool HasSignals();
// The platform's number for the signal; 0 where there is none.
int SignalNumber(TSignal signal);

// --- Programs -----------------------------------------------------------------

struct ProgramRun {
    std::string workingDirectory; // empty: the test's own
    std::vector<std::string> env; // NAME=value pairs set on top of this process's environment
    // Drop root's privileges to those of an ordinary user first, so that
    // permission checks apply.
    bool unprivileged = false;
    // Standard error goes to a pseudo-terminal instead of a file.
    bool errorOnTerminal = false;
    // Standard output goes to a pseudo-terminal instead of a file (not
    // together with errorOnTerminal).
    bool outputOnTerminal = false;
    // With errorOnTerminal: the signal goes to the program once the terminal
    // shows a progress percent.
    bool signalOnProgress = false;
    TSignal progressSignal = TSignal::Interrupt;
    // Every write to standard output fails.
    bool failingStdout = false;
    // Files may grow to this many bytes; a write beyond raises the platform's
    // file-size signal, whose default action ends the program.
    int64_t fileSizeLimit = -1;
    // The program's address space is capped at this many bytes, so that a
    // large allocation fails.
    int64_t addressSpaceLimit = -1;
    // The program can start no thread (see TChildOptions).
    bool noNewThreads = false;
};

// Whether this platform can run a program as ProgramRun asks; a reason when
// it cannot.
std::string ProgramRunUnsupported(const ProgramRun &how);

// Empty when a run as UnprivilegedOwner() (or as this process, where there
// is no other) can reach path; otherwise why it cannot, for a test to skip
// with: the clone or TMPDIR may lie under a folder only its owner enters.
std::string UnprivilegedCannotReach(const std::string &path);

struct ProgramResult {
    int status = -1; // the exit status; -1 when it did not start or did not exit by itself
    int signal = 0;  // the signal that ended it, 0 if none
    std::string out;
    std::string err;
};

// Runs program (an absolute path) with args and waits for it.
ProgramResult RunProgram(const std::string &program, const std::vector<std::string> &args,
                         const ProgramRun &how = {});

// Runs one command line through the platform's shell.
ProgramResult RunCommandLine(const std::string &commandLine);

// The text quoted for that shell, as one word.
std::string ShellQuote(const std::string &text);

// The exit status of a run that ends by an uncaught error: -1 as the
// platform shows it (255 on POSIX, all 32 bits set on Windows).
int UncaughtExitStatus();

// --- Programs left running --------------------------------------------------

struct TProgram {
    int64_t id = -1; // -1: not started
    bool ended = false;
    int status = -1; // exit status; -1 when ended by a signal
    int signal = 0;  // the signal that ended it, 0 if none
};

// Starts program with args, standard output and error going to the two
// files (standard error to a terminal is not offered here). id stays -1 when
// it cannot be started so.
TProgram StartProgram(const std::string &program, const std::vector<std::string> &args,
                      const std::string &outFile, const std::string &errFile, const ProgramRun &how = {});
// 1 when the signal was sent.
int SendSignal(const TProgram &program, TSignal signal);
// Fills in how the program ended; without wait, only if it has. Returns
// program.ended.
bool CheckProgramEnd(TProgram &program, bool wait);
