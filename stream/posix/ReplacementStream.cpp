// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "stream/ReplacementStream.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

#include "stream/posix/SaveCalls.h"

#include "runtime/posix/SystemName.h"

namespace cubestrip {

struct TReplacementStream::TPlatform {
    std::string target;        // the file that gets replaced, symbolic links resolved
    std::string temp;          // the temporary file; empty for a direct write
    int slot = -1;             // its place in the clean-up list, -1 when not listed
    int fd = -1;               // the file written, -1 once closed
    bool trimOnCommit = false; // a regular file written in place: cut after the new bytes
};

namespace {

// --- The system calls --------------------------------------------------------

int OpenExisting(const char *path, int flags) { return open(path, flags); }

int SyncFolderCall(const char *folder)
{
    const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd == -1)
        return -1;
    const int result = fsync(fd);
    const int error = errno;
    close(fd);
    errno = error;
    return result;
}

const TSaveCalls kSystemCalls = {OpenExisting, mkostemp, write,          fsync, ftruncate, fchmod,
                                 fchown,       rename,   SyncFolderCall, close, unlink};
const TSaveCalls *installedCalls = &kSystemCalls;

// --- Clean-up on interrupting signals ---------------------------------------
//
// Temporary files still open when SIGINT, SIGTERM, SIGHUP or SIGXFSZ arrives
// are removed before the signal ends the process. The handler only reads a
// fixed list of names and calls unlink, both safe inside a signal handler.
// SIGKILL cannot be caught: a killed run leaves its .cubestrip-XXXXXX file.

constexpr int kSlots = 32;
std::atomic<char *> cleanupNames[kSlots];
static_assert(std::atomic<char *>::is_always_lock_free, "the signal handler reads the list without locks");

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};
constexpr int kSignalCount = sizeof kCleanupSignals / sizeof kCleanupSignals[0];
struct sigaction previousActions[kSignalCount];

void RemoveTemporaryFiles(int signal)
{
    const int savedErrno = errno;
    for (std::atomic<char *> &name : cleanupNames) {
        char *path = name.load();
        if (path)
            unlink(path);
    }
    // Then what the signal would have done without us: the previous action,
    // normally the default one, which ends the process once we return.
    for (int i = 0; i < kSignalCount; ++i)
        if (kCleanupSignals[i] == signal)
            sigaction(signal, &previousActions[i], nullptr);
    raise(signal);
    errno = savedErrno;
}

void InstallCleanupHandler()
{
    // Once per process, whichever thread saves first.
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = RemoveTemporaryFiles;
        sigemptyset(&action.sa_mask);
        for (int signal : kCleanupSignals)
            sigaddset(&action.sa_mask, signal);
        action.sa_flags = SA_RESTART;
        for (int i = 0; i < kSignalCount; ++i) {
            sigaction(kCleanupSignals[i], nullptr, &previousActions[i]);
            // A signal the process was told to ignore (nohup, a background job)
            // stays ignored.
            if (previousActions[i].sa_handler != SIG_IGN)
                sigaction(kCleanupSignals[i], &action, nullptr);
        }
    });
}

// Keeps the clean-up signals away while a file and its entry in the list
// change together, so the handler never sees one without the other.
class TSignalBlock {
  public:
    TSignalBlock()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int signal : kCleanupSignals)
            sigaddset(&set, signal);
        pthread_sigmask(SIG_BLOCK, &set, &_saved);
    }
    ~TSignalBlock() { pthread_sigmask(SIG_SETMASK, &_saved, nullptr); }
    TSignalBlock(const TSignalBlock &) = delete;
    TSignalBlock &operator=(const TSignalBlock &) = delete;

  private:
    sigset_t _saved;
};

// -1 when the list is full: the file is then still removed by Discard, only
// not by the signal handler.
int ListForCleanup(const std::string &path)
{
    for (int i = 0; i < kSlots; ++i) {
        char *expected = nullptr;
        char *copy = strdup(path.c_str());
        if (!copy)
            return -1;
        if (cleanupNames[i].compare_exchange_strong(expected, copy))
            return i;
        free(copy);
    }
    return -1;
}

void UnlistForCleanup(int slot)
{
    if (slot >= 0)
        free(cleanupNames[slot].exchange(nullptr));
}

// --- Paths -------------------------------------------------------------------

void SetReason(TString *reason, int error)
{
    if (reason)
        *reason = StringFromBytes(strerror(error));
}

// The system's words for an error, taken right after the call that failed.
TFailure SystemFailure(int error) { return TFailure(std::string_view(strerror(error))); }

// The folder part of a system name, with its slash (runtime/Path's rule).
std::string FolderOf(const std::string &path)
{
    return BytesFromString(cubestrip::FolderOf(StringFromBytes(path), TPathStyle::Posix));
}

// Follows symbolic links to the name of the file that opening the path would
// reach, also when that file does not exist yet (a dangling link). Fills
// status (or sets exists to false); returns 0 with errno set on failure.
int ResolveTarget(std::string &path, struct stat &status, bool &exists)
{
    // The kernel's own limit on links in one lookup.
    for (int hops = 0; hops < 40; ++hops) {
        if (lstat(path.c_str(), &status) != 0) {
            if (errno != ENOENT)
                return 0;
            exists = false;
            return 1;
        }
        if (!S_ISLNK(status.st_mode)) {
            exists = true;
            return 1;
        }
        std::string link(static_cast<size_t>(status.st_size > 0 ? status.st_size : 256) + 1, '\0');
        for (;;) {
            const ssize_t n = readlink(path.c_str(), link.data(), link.size());
            if (n < 0)
                return 0;
            if (static_cast<size_t>(n) < link.size()) {
                link.resize(static_cast<size_t>(n));
                break;
            }
            link.resize(link.size() * 2);
        }
        path = link.starts_with('/') ? link : FolderOf(path) + link;
    }
    errno = ELOOP;
    return 0;
}

// The mode a file made by open(..., 0666) would get.
mode_t CreationMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The old file's permissions and owner go to its replacement, as far as the
// process may set them: root keeps any owner, others at least a group they
// belong to. The owner comes first, since a change of owner clears the
// set-user-ID and set-group-ID bits. A file system that keeps no modes (FAT)
// may refuse a change of them, which is no reason to fail the save either.
void TakeOverAttributes(int fd, const struct stat &old)
{
    const TSaveCalls &calls = SaveCalls();
    mode_t mode = old.st_mode & 07777;
    if (old.st_uid != geteuid() || old.st_gid != getegid()) {
        if (calls.fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Never hand out set-ID bits on a file of a different owner.
            mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);
            [[maybe_unused]] const int ignored = calls.fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        }
    }
    calls.fchmod(fd, mode);
}

// Makes the rename itself last across a crash; a folder that cannot be
// synced (some file systems refuse) is no reason to fail the save.
void SyncFolder(const std::string &folder)
{
    [[maybe_unused]] const int ignored = SaveCalls().syncFolder(folder.empty() ? "." : folder.c_str());
}

} // namespace

const TSaveCalls &SaveCalls() { return *installedCalls; }

void InstallSaveCalls(const TSaveCalls *calls) { installedCalls = calls ? calls : &kSystemCalls; }

TReplacementStream::~TReplacementStream() { Discard(); }

std::shared_ptr<TReplacementStream> TReplacementStream::Open(const TString &path, TString *reason)
{
    if (!IsUsableName(path, TPathStyle::Posix)) {
        SetReason(reason, path.empty() ? ENOENT : EINVAL);
        return nullptr;
    }
    std::string name = SystemName(path);

    struct stat status {};
    bool exists = false;
    if (!ResolveTarget(name, status, exists)) {
        SetReason(reason, errno);
        return nullptr;
    }
    if ((exists && S_ISDIR(status.st_mode)) || name.back() == '/') {
        SetReason(reason, EISDIR);
        return nullptr;
    }

    auto platform = std::make_unique<TPlatform>();
    platform->target = name;
    const TSaveCalls &calls = SaveCalls();
    auto adopt = [&platform](int fd) {
        platform->fd = fd;
        auto stream = std::make_shared<TReplacementStream>();
        stream->_platform = std::move(platform);
        stream->_open = true;
        return stream;
    };

    // Devices, FIFOs and sockets are written in place, as opening the path
    // would: renaming a regular file over them would destroy them.
    if (exists && !S_ISREG(status.st_mode)) {
        const int fd = calls.open(name.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
        if (fd == -1) {
            SetReason(reason, errno);
            return nullptr;
        }
        return adopt(fd);
    }

    // A file that could not be opened for writing is not replaced either.
    // The descriptor is kept for the direct write below.
    int direct = -1;
    if (exists) {
        direct = calls.open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (direct == -1) {
            SetReason(reason, errno);
            return nullptr;
        }
    }

    const std::string folder = FolderOf(name);
    std::string temp = folder + ".cubestrip-XXXXXX";
    int fd = -1;
    int error = 0;
    {
        InstallCleanupHandler();
        TSignalBlock block;
        fd = calls.makeTemporary(temp.data(), O_CLOEXEC);
        error = errno;
        if (fd != -1)
            platform->slot = ListForCleanup(temp);
    }
    if (fd == -1) {
        // A folder that takes no new file, holding a file that may be
        // written: the one case written in place, so a failure in the middle
        // of the write loses the old bytes. The old file is cut only at the
        // commit, so a save refused before its first byte still keeps it.
        if (direct != -1 && (error == EACCES || error == EPERM)) {
            platform->trimOnCommit = true;
            return adopt(direct);
        }
        if (direct != -1)
            calls.close(direct);
        SetReason(reason, error);
        return nullptr;
    }
    if (direct != -1)
        calls.close(direct);
    platform->temp = temp;

    if (exists)
        TakeOverAttributes(fd, status);
    else
        calls.fchmod(fd, CreationMode());
    return adopt(fd);
}

TStatus TReplacementStream::WriteOut(const uint8_t *bytes, size_t count)
{
    const TSaveCalls &calls = SaveCalls();
    while (count > 0) {
        const ssize_t n = calls.write(_platform->fd, bytes, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return SystemFailure(errno);
        if (n == 0) // would never end
            return SystemFailure(EIO);
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return {};
}

int TReplacementStream::Commit(TString *reason)
{
    if (!_open) {
        // Closed already: discarded, or committed before.
        Discard();
        SetReason(reason, EBADF);
        return 0;
    }
    TPlatform &platform = *_platform;
    const TSaveCalls &calls = SaveCalls();
    const bool direct = platform.temp.empty();
    TStatus done = PushBuffer();
    if (done && platform.trimOnCommit && calls.ftruncate(platform.fd, static_cast<off_t>(_pos)) != 0)
        done = SystemFailure(errno);
    // A device or FIFO may not sync; a file must, so that a full disk shows
    // before the old file is gone.
    if (done && calls.fsync(platform.fd) != 0 &&
        !(direct && (errno == EINVAL || errno == EROFS || errno == ENOTSUP)))
        done = SystemFailure(errno);
    if (calls.close(std::exchange(platform.fd, -1)) != 0 && done)
        done = SystemFailure(errno);
    _open = false;
    _buffered = 0;
    _pos = 0;
    if (!done) {
        Discard();
        if (reason)
            *reason = done.Reason();
        return 0;
    }
    if (direct)
        return 1;

    int error = 0;
    {
        TSignalBlock block;
        if (calls.rename(platform.temp.c_str(), platform.target.c_str()) != 0) {
            error = errno;
        } else {
            UnlistForCleanup(platform.slot);
            platform.slot = -1;
            platform.temp.clear();
        }
    }
    if (error) {
        Discard();
        SetReason(reason, error);
        return 0;
    }
    SyncFolder(FolderOf(platform.target));
    return 1;
}

void TReplacementStream::Discard()
{
    _open = false;
    _buffered = 0;
    _pos = 0;
    if (!_platform)
        return;
    const TSaveCalls &calls = SaveCalls();
    if (_platform->fd != -1)
        calls.close(std::exchange(_platform->fd, -1));
    if (_platform->temp.empty())
        return;
    TSignalBlock block;
    calls.unlink(_platform->temp.c_str());
    UnlistForCleanup(_platform->slot);
    _platform->slot = -1;
    _platform->temp.clear();
}

} // namespace cubestrip
