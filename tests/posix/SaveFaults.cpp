// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "SaveFaults.h"

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "stream/posix/SaveCalls.h"

using namespace cubestrip;

namespace {

// Puts a table of faulty file calls in front of the real one, so that a test can make a chosen
// step of a save fail. Creating a TSaveFaults remembers the real table, makes the object the
// active one and installs the faulty calls; destroying it takes them out again. Each faulty call
// reports its step to the active object through Fault, then fails with EIO or goes on to the real
// call. The state is global, so it serves one TSaveFaults at a time.
constexpr int kInjectedError = EIO;

TSaveFaults *active = nullptr;
const TSaveCalls *real = nullptr; // the table the faults stand in front of
// FaultyWrite adds to it and FaultyClose takes out, so a descriptor number used again starts as
// unwritten.
std::set<int> written;            // descriptors written to since they were opened

// Logs the step; true (with errno set) when it is to fail.
bool Fault(TSaveStep step)
{
    if (!active || !active->Fails(step))
        return false;
    errno = kInjectedError;
    return true;
}

// A call that succeeds may change errno all the same; these do, so that a
// reason read after later calls instead of at the one that failed shows.
template <class T> T Passed(T result)
{
    // After a real failure errno is left alone, since it holds the reason the caller is to report.
    if (result != -1)
        errno = ENOTTY;
    return result;
}

int FaultyOpen(int folder, const char *name, int flags, mode_t mode)
{
    return Fault(TSaveStep::Open) ? -1 : Passed(real->open(folder, name, flags, mode));
}

int FaultyMakeTemporary(int folder, char *pattern, int flags)
{
    if (Fault(TSaveStep::CreateTemporary))
        return -1;
    struct stat in {
    }, system{};
    // Compares device and inode, not names, so /tmp is recognised however the folder was reached.
    // If a lookup fails, the folder counts as beside the target.
    const bool elsewhere = fstat(folder, &in) == 0 && stat("/tmp", &system) == 0 &&
                           in.st_dev == system.st_dev && in.st_ino == system.st_ino;
    if (active &&
        (active->RefusesTemporaries() || (active->RefusesTemporariesBesideTheTarget() && !elsewhere))) {
        errno = EACCES;
        return -1;
    }
    return Passed(real->makeTemporary(folder, pattern, flags));
}

ssize_t FaultyRead(int fd, void *bytes, size_t count)
{
    return Fault(TSaveStep::Read) ? -1 : Passed(real->read(fd, bytes, count));
}

ssize_t FaultyWrite(int fd, const void *bytes, size_t count)
{
    // Noted even when this write is about to fail, so the close that follows still counts as
    // TSaveStep::Close.
    written.insert(fd);
    return Fault(TSaveStep::Write) ? -1 : Passed(real->write(fd, bytes, count));
}

int FaultyReserve(int fd, off_t length)
{
    if (Fault(TSaveStep::Reserve))
        return -1;
    // The full disk shows only at the reservation; FaultyWrite does not ask about it.
    if (active && active->DiskFull()) {
        errno = ENOSPC;
        return -1;
    }
    return Passed(real->reserve(fd, length));
}

int FaultyFsync(int fd) { return Fault(TSaveStep::Sync) ? -1 : Passed(real->fsync(fd)); }

int FaultyFtruncate(int fd, off_t length)
{
    return Fault(TSaveStep::Truncate) ? -1 : Passed(real->ftruncate(fd, length));
}

int FaultyFchmod(int fd, mode_t mode)
{
    return Fault(TSaveStep::SetMode) ? -1 : Passed(real->fchmod(fd, mode));
}

int FaultyFchown(int fd, uid_t user, gid_t group)
{
    return Fault(TSaveStep::SetOwner) ? -1 : Passed(real->fchown(fd, user, group));
}

int FaultyRename(int folder, const char *from, const char *to)
{
    if (Fault(TSaveStep::Rename))
        return -1;
    if (active && active->RefusesRenames()) {
        errno = EPERM;
        return -1;
    }
    return Passed(real->rename(folder, from, to));
}

int FaultySyncFolder(int folder)
{
    return Fault(TSaveStep::SyncFolder) ? -1 : Passed(real->syncFolder(folder));
}

// The descriptor is gone even when close fails.
int FaultyClose(int fd)
{
    // erase returns 1 for a descriptor that was written to and 0 for others, which picks the step
    // and forgets the number in one go.
    const bool fail = Fault(written.erase(fd) ? TSaveStep::Close : TSaveStep::CloseUnwritten);
    const int result = real->close(fd);
    if (!fail)
        return Passed(result);
    // Set again, because the real close may have changed errno since Fault set it.
    errno = kInjectedError;
    return -1;
}

int FaultyUnlink(int folder, const char *name)
{
    return Fault(TSaveStep::Remove) ? -1 : Passed(real->unlink(folder, name));
}

// The initialisers go by position, so their order must follow the members of TSaveCalls.
const TSaveCalls kFaultyCalls = {FaultyOpen,    FaultyMakeTemporary, FaultyRead,       FaultyWrite,
                                 FaultyReserve, FaultyFsync,         FaultyFtruncate,  FaultyFchmod,
                                 FaultyFchown,  FaultyRename,        FaultySyncFolder, FaultyClose,
                                 FaultyUnlink};

} // namespace

TSaveFaults::TSaveFaults(int failAt, bool refuseTemporaries, bool refuseRenames)
    : _failAt(failAt), _refuseTemporaries(refuseTemporaries), _refuseRenames(refuseRenames)
{
    written.clear();
    // Looked up only once, before kFaultyCalls is first installed, so real cannot end up pointing
    // at the faulty table and make each call call itself.
    if (!real)
        real = &SaveCalls();
    active = this;
    InstallSaveCalls(&kFaultyCalls);
}

TSaveFaults::~TSaveFaults()
{
    InstallSaveCalls(nullptr);
    active = nullptr;
}

TString InjectedFaultReason() { return StringFromBytes(strerror(kInjectedError)); }

void TerminateThisProcess() { kill(getpid(), SIGTERM); }
