#pragma once

// Operating-system services that only some platforms offer, for the tests.
// Each call says when the platform cannot do it (false, 0, -1 or an empty
// result, as its comment tells), so that a test can GTEST_SKIP() with a
// reason instead of being built differently per platform. The POSIX side is
// tests/posix/TestPlatform.cpp; other platforms keep their own file beside it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// --- Permission bits and owners ---------------------------------------------

// True where files carry the POSIX permission bits and owners.
bool HasPermissionBits();

// The permission bits (07777) of what the path names, a final symbolic link
// not followed; -1 when unknown.
int FileModeBits(const std::string &path);

// Sets the process's file-creation mask; returns the previous mask, or -1
// where there is none.
int SetCreationMask(int mask);

struct TFileOwner {
    int64_t user = -1; // -1: unknown or unsupported
    int64_t group = -1;
    bool operator==(const TFileOwner &) const = default;
};

// The owner of what the path names, a final symbolic link not followed.
TFileOwner OwnerOf(const std::string &path);
// The effective user and group of this process.
TFileOwner ProcessOwner();
bool IsSuperUser();
// An account without privileges ("nobody") for runs that must not be the
// superuser; user -1 when there is none.
TFileOwner UnprivilegedOwner();
// Gives the file (not a final link's target) to the owner. 1 on success.
int SetOwner(const std::string &path, const TFileOwner &owner);

// --- Special files ----------------------------------------------------------

// Each returns 1 when the file was made, 0 when the platform (or the
// process's privileges) does not allow it.
int MakeFifo(const std::string &path);
// A character device with the numbers of /dev/null: written bytes vanish.
// Needs the superuser; 0 also when the device cannot be opened afterwards.
int MakeNullDevice(const std::string &path);
// A Unix-domain socket bound to the path (the socket itself is closed again).
int MakeSocketFile(const std::string &path);
// Opens the FIFO for writing without waiting and closes it again, so that a
// reader still waiting in its open gets an empty stream instead of hanging.
void ReleaseFifoReader(const std::string &path);

// --- Child processes ----------------------------------------------------------

struct TChildOptions {
    // Run as UnprivilegedOwner() when this process is the superuser.
    bool unprivileged = false;
    // Files may grow to this many bytes; writes beyond fail (with no signal).
    int64_t fileSizeLimit = -1;
};

// Runs body in a child process and returns what it returned (0..255); -1
// where there are no child processes of that kind, or the child did not end
// by returning. Exceptions leaving body end the child with 254.
int RunInChild(const std::function<int()> &body, const TChildOptions &options = {});

enum class TSignal { Interrupt, Terminate, Hangup, FileSizeLimit };

// True where a running program can be sent the signals above.
bool HasSignals();
// The platform's number for the signal; 0 where there is none.
int SignalNumber(TSignal signal);

struct TProgramOptions {
    // Files may grow to this many bytes; a write beyond raises the platform's
    // file-size signal, whose default action ends the program.
    int64_t fileSizeLimit = -1;
    // The program's address space is capped at this many bytes, so that a
    // large allocation fails.
    int64_t addressSpaceLimit = -1;
};

struct TProgram {
    int64_t id = -1; // -1: not started
    bool ended = false;
    int status = -1; // exit status; -1 when ended by a signal
    int signal = 0;  // the signal that ended it, 0 if none
};

// Starts program with args in folder, standard output and error going to
// the two files. id stays -1 when it cannot be started.
TProgram StartProgram(const std::string &program, const std::vector<std::string> &args, const std::string &folder,
                      const std::string &outFile, const std::string &errFile, const TProgramOptions &options = {});
// 1 when the signal was sent.
int SendSignal(const TProgram &program, TSignal signal);
// Fills in how the program ended; without wait, only if it has. Returns
// program.ended.
bool CheckProgramEnd(TProgram &program, bool wait);
