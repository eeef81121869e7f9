#pragma once

// Starting programs from tests the same way on every platform.

#include <string>
#include <vector>

struct TProcessResult {
    int status = -1; // the exit status; -1 when it did not start or did not end by itself
    std::string out;
    std::string err;
};

struct TProcessOptions {
    std::string workDir;          // empty: this process's working folder
    bool failingStdout = false;   // every write to standard output fails
    std::vector<std::string> env; // NAME=value pairs set on top of this process's environment
};

// Runs program (an absolute path) with args and waits for it. Arguments are UTF-8; on Windows
// they reach the program as UTF-16 through its command line. Standard input
// is empty; standard output and error are caught in files under scratch.
TProcessResult RunProcess(const std::string &program, const std::vector<std::string> &args,
                          const std::string &scratch, const TProcessOptions &options = {});

// The exit status of a run that ends by an uncaught error: -1 as the
// platform shows it (255 on POSIX, all 32 bits set on Windows).
int UncaughtExitStatus();

// How many files and other system objects this process holds open, to show
// that one was closed again.
int OpenFileCount();

// Whether a C runtime file descriptor of this process is still open.
bool DescriptorIsOpen(int fd);

// Whether arguments and file names reach the program as UTF-16 (Windows)
// rather than one character per byte (POSIX).
bool SystemTextIsUtf16();

// Whether /bin/sh and the POSIX tools (cmake's install step, man) can be run.
bool PosixShellAvailable();

// Whether the tests run with every privilege (root on POSIX).
bool RunningAsRoot();

// Whether names have drive letters and UNC shares (Windows).
bool PathsHaveDrives();
