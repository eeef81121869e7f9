// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "stream/ReplacementStream.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "stream/posix/SaveCalls.h"

#include "runtime/posix/FatalSignals.h"
#include "runtime/posix/SystemName.h"

namespace cubestrip {

// Decides from what the kernel opened, not from what the name seems to say:
// the target is opened as the shell's `>` would open it, so every rule the
// kernel applies to following links applies here too, and fstat of that
// descriptor tells what it is and where it really lies.
struct TReplacementStream::TPlatform {
    std::string target;        // where the replaced file really lies
    std::string temp;          // the temporary file; empty for a direct write
    int slot = -1;             // its place in the clean-up list, -1 when not listed
    int fd = -1;               // the file written, -1 once closed
    int targetFd = -1;         // the target, kept open to be written in place when the rename is refused
    bool trimOnCommit = false; // a regular file written in place: cut after the new bytes
    std::string created;       // a file made through a dangling link, removed again on failure
    dev_t createdDevice = 0;
    ino_t createdInode = 0;
};

namespace {

// --- The system calls --------------------------------------------------------

int OpenCall(const char *path, int flags, mode_t mode) { return open(path, flags, mode); }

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

// mkostemp, but the file made with 0666 so that the kernel applies the
// umask: reading the umask means setting it, which would race with every
// other thread of the process that makes a file.
int MakeTemporaryCall(char *pattern, int flags)
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const size_t length = strlen(pattern);
    if (length < 6 || strcmp(pattern + length - 6, "XXXXXX") != 0) {
        errno = EINVAL;
        return -1;
    }
    char *letters = pattern + length - 6;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // Blocks only until the kernel's generator is first seeded, at boot.
        unsigned char random[6];
        if (getrandom(random, sizeof random, 0) != ssize_t(sizeof random))
            return -1;
        for (size_t i = 0; i < 6; ++i)
            letters[i] = kLetters[random[i] % (sizeof kLetters - 1)];
        const int fd = open(pattern, O_RDWR | O_CREAT | O_EXCL | flags, 0666);
        if (fd != -1 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

const TSaveCalls kSystemCalls = {OpenCall, MakeTemporaryCall, read,  write, fsync, ftruncate, fchmod, fchown,
                                 rename,   SyncFolderCall,    close, unlink};
const TSaveCalls *installedCalls = &kSystemCalls;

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

// Whether the path itself (no link at its end) is the file.
bool NamesFile(const std::string &path, const struct stat &file)
{
    struct stat found {};
    return lstat(path.c_str(), &found) == 0 && S_ISREG(found.st_mode) && found.st_dev == file.st_dev &&
           found.st_ino == file.st_ino;
}

// Where the open regular file lies, from the descriptor: the name the kernel
// keeps for it, checked to still reach that file. Without /proc, the name
// given, if no link stands there. Empty when neither holds (say the file was
// moved meanwhile).
std::string WhereOpenFileLies(int fd, const struct stat &file, const std::string &name)
{
    const std::string handle = "/proc/self/fd/" + std::to_string(fd);
    std::string path(256, '\0');
    for (;;) {
        const ssize_t n = readlink(handle.c_str(), path.data(), path.size());
        if (n < 0) {
            path.clear();
            break;
        }
        if (static_cast<size_t>(n) < path.size()) {
            path.resize(static_cast<size_t>(n));
            break;
        }
        path.resize(path.size() * 2);
    }
    if (path.starts_with('/') && NamesFile(path, file))
        return path;
    return NamesFile(name, file) ? name : std::string();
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

// A rename refused for a reason that a write in place does not meet: a
// sticky folder where the file is another's (EPERM), a file mounted at its
// name (EBUSY), a name on another file system (EXDEV).
bool WriteInPlaceInstead(int error) { return error == EPERM || error == EBUSY || error == EXDEV; }

// Every byte given to the file, or the system's reason why not.
TStatus WriteEvery(int fd, const uint8_t *bytes, size_t count)
{
    const TSaveCalls &calls = SaveCalls();
    while (count > 0) {
        const ssize_t n = calls.write(fd, bytes, count);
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

// After the rename was refused: the temporary file's bytes go into the
// target through the descriptor opened at the start, which is then cut to
// their length. The temporary is removed first, while its bytes are still
// at hand, so no signal or failure can leave it.
TStatus CopyInPlace(TReplacementStream::TPlatform &platform)
{
    const TSaveCalls &calls = SaveCalls();
    const int reader = calls.open(platform.temp.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC, 0);
    if (reader == -1)
        return SystemFailure(errno);
    {
        TFatalSignalBlock block;
        if (calls.unlink(platform.temp.c_str()) != 0) {
            const int error = errno;
            calls.close(reader);
            return SystemFailure(error);
        }
        UnlistForRemovalOnSignal(std::exchange(platform.slot, -1));
        platform.temp.clear();
    }
    platform.fd = std::exchange(platform.targetFd, -1);
    TStatus done;
    std::vector<uint8_t> buffer(64 * 1024);
    off_t length = 0;
    for (;;) {
        const ssize_t n = calls.read(reader, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            done = SystemFailure(errno);
            break;
        }
        if (n == 0)
            break;
        done = WriteEvery(platform.fd, buffer.data(), static_cast<size_t>(n));
        if (!done)
            break;
        length += n;
    }
    // Only read: its close loses nothing.
    calls.close(reader);
    if (done && calls.ftruncate(platform.fd, length) != 0)
        done = SystemFailure(errno);
    if (done && calls.fsync(platform.fd) != 0)
        done = SystemFailure(errno);
    if (calls.close(std::exchange(platform.fd, -1)) != 0 && done)
        done = SystemFailure(errno);
    return done;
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
    const std::string name = SystemName(path);
    if (name.back() == '/') {
        SetReason(reason, EISDIR);
        return nullptr;
    }

    auto platform = std::make_unique<TPlatform>();
    const TSaveCalls &calls = SaveCalls();
    auto adopt = [&platform](int fd) {
        platform->fd = fd;
        auto stream = std::make_shared<TReplacementStream>();
        stream->_platform = std::move(platform);
        stream->_open = true;
        return stream;
    };
    auto fail = [&platform, reason](int error) -> std::shared_ptr<TReplacementStream> {
        auto stream = std::make_shared<TReplacementStream>();
        stream->_platform = std::move(platform);
        stream->Discard();
        SetReason(reason, error);
        return nullptr;
    };

    // What `>` would open: links followed by the kernel, a folder, a socket
    // or a file the process may not write refused with its reason. Nothing
    // is created here but through a dangling link, as `>` would: an absent
    // file appears only by the rename, whole.
    int target = calls.open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC, 0);
    if (target == -1) {
        int error = errno;
        struct stat link {};
        if (error == ENOENT && lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            target = calls.open(name.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
            error = errno;
            struct stat made {};
            if (target != -1 && fstat(target, &made) == 0) {
                platform->createdDevice = made.st_dev;
                platform->createdInode = made.st_ino;
                platform->created = WhereOpenFileLies(target, made, name);
            }
        }
        // A link that leads nowhere the kernel can make a file fails as `>`
        // would; only a name with nothing at all there is left to the rename.
        if (target == -1 && (error != ENOENT || S_ISLNK(link.st_mode)))
            return fail(error);
    }
    platform->targetFd = target;

    struct stat status {};
    if (target != -1 && fstat(target, &status) != 0)
        return fail(errno);
    // A FIFO, a device, a pipe (a link to /dev/stdout): written in place
    // through that descriptor; renaming a file over them would destroy them.
    if (target != -1 && !S_ISREG(status.st_mode)) {
        platform->targetFd = -1;
        return adopt(target);
    }

    if (target == -1) {
        platform->target = name;
    } else {
        platform->target = WhereOpenFileLies(target, status, name);
        // Where the file lies is not known: it can still be written.
        if (platform->target.empty()) {
            platform->trimOnCommit = true;
            platform->targetFd = -1;
            return adopt(target);
        }
    }

    std::string temp = FolderOf(platform->target) + ".cubestrip-XXXXXX";
    int fd = -1;
    int error = 0;
    {
        InstallFatalSignalHandler();
        TFatalSignalBlock block;
        fd = calls.makeTemporary(temp.data(), O_CLOEXEC);
        error = errno;
        if (fd != -1)
            platform->slot = ListForRemovalOnSignal(temp);
    }
    if (fd == -1) {
        // A folder that takes no new file, holding a file that may be
        // written: written in place, so a failure in the middle of the write
        // loses the old bytes. The old file is cut only at the commit, so a
        // save refused before its first byte still keeps it.
        if (target != -1 && (error == EACCES || error == EPERM)) {
            platform->trimOnCommit = true;
            platform->targetFd = -1;
            return adopt(target);
        }
        return fail(error);
    }
    platform->temp = temp;

    // A new file keeps the mode the kernel gave the temporary (0666 less the
    // umask).
    if (target != -1)
        TakeOverAttributes(fd, status);
    return adopt(fd);
}

TStatus TReplacementStream::WriteOut(const uint8_t *bytes, size_t count)
{
    return WriteEvery(_platform->fd, bytes, count);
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
    if (done && !direct) {
        int error = 0;
        {
            TFatalSignalBlock block;
            if (calls.rename(platform.temp.c_str(), platform.target.c_str()) != 0) {
                error = errno;
            } else {
                UnlistForRemovalOnSignal(std::exchange(platform.slot, -1));
                platform.temp.clear();
            }
        }
        if (error && WriteInPlaceInstead(error) && platform.targetFd != -1)
            done = CopyInPlace(platform);
        else if (error)
            done = SystemFailure(error);
        else
            SyncFolder(FolderOf(platform.target));
    }
    if (!done) {
        Discard();
        if (reason)
            *reason = done.Reason();
        return 0;
    }
    // The old file, only looked at: its close loses nothing.
    if (platform.targetFd != -1)
        calls.close(std::exchange(platform.targetFd, -1));
    platform.created.clear();
    return 1;
}

void TReplacementStream::Discard()
{
    _open = false;
    _buffered = 0;
    _pos = 0;
    if (!_platform)
        return;
    TPlatform &platform = *_platform;
    const TSaveCalls &calls = SaveCalls();
    if (platform.fd != -1)
        calls.close(std::exchange(platform.fd, -1));
    if (platform.targetFd != -1)
        calls.close(std::exchange(platform.targetFd, -1));
    // A file made through a dangling link for this save, still empty, goes
    // again: the failed save leaves the link dangling as it found it.
    if (!platform.created.empty()) {
        struct stat made {};
        if (lstat(platform.created.c_str(), &made) == 0 && made.st_dev == platform.createdDevice &&
            made.st_ino == platform.createdInode && made.st_size == 0)
            calls.unlink(platform.created.c_str());
        platform.created.clear();
    }
    if (platform.temp.empty())
        return;
    TFatalSignalBlock block;
    calls.unlink(platform.temp.c_str());
    UnlistForRemovalOnSignal(std::exchange(platform.slot, -1));
    platform.temp.clear();
}

} // namespace cubestrip
