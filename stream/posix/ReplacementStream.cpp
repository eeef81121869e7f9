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

#include <algorithm>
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
// descriptor tells what it is and where it really lies. Everything after
// that is done relative to an open handle on the folder that holds the file,
// so a folder renamed meanwhile changes nothing.
struct TReplacementStream::TPlatform {
    int folder = -1;           // the folder that really holds the target
    std::string folderShown;   // its path, for a message that names a file in it
    std::string target;        // the target's name in that folder
    std::string temp;          // the temporary file's name there; empty for a direct write
    int elsewhere = -1;        // the system's temporary folder, where the target's own takes no file
    bool copyOnCommit = false; // the temporary is copied into the target, not renamed over it
    int slot = -1;             // its place in the clean-up list, -1 when not listed
    bool keepTemp = false;     // the temporary holds the only whole copy of the new PNG
    int fd = -1;               // the file written, -1 once closed
    int targetFd = -1;         // the target, kept open to be written in place when the rename is refused
    bool trimOnCommit = false; // a regular file written in place: cut after the new bytes
    std::string created;       // a file made through a dangling link, removed again on failure
    int createdSlot = -1;      // its place in the clean-up list
    dev_t createdDevice = 0;
    ino_t createdInode = 0;
};

namespace {

// --- The system calls --------------------------------------------------------

int OpenCall(int folder, const char *name, int flags, mode_t mode)
{
    return openat(folder, name, flags, mode);
}

// The file system reserves the room where it can. Where it cannot, the
// bytes past the old end are written as zeros, which takes the room as well
// and leaves the old bytes alone (posix_fallocate's own stand-in reads the
// file, which a descriptor opened for writing only cannot).
int ReserveCall(int fd, off_t length)
{
    int result;
    do
        result = fallocate(fd, 0, 0, length);
    while (result != 0 && errno == EINTR);
    if (result == 0 || (errno != EOPNOTSUPP && errno != ENOSYS))
        return result;
    struct stat file {};
    if (fstat(fd, &file) != 0)
        return -1;
    static const char kZeros[64 * 1024] = {};
    for (off_t at = file.st_size; at < length;) {
        const ssize_t n =
            pwrite(fd, kZeros, static_cast<size_t>(std::min<off_t>(length - at, sizeof kZeros)), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return -1;
        }
        at += n;
    }
    return 0;
}

int RenameCall(int folder, const char *from, const char *to) { return renameat(folder, from, folder, to); }

int UnlinkCall(int folder, const char *name) { return unlinkat(folder, name, 0); }

// mkostemp, but the file made with 0666 so that the kernel applies the
// umask: reading the umask means setting it, which would race with every
// other thread of the process that makes a file.
int MakeTemporaryCall(int folder, char *pattern, int flags)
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
        const int fd = openat(folder, pattern, O_RDWR | O_CREAT | O_EXCL | flags, 0666);
        if (fd != -1 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

const TSaveCalls kSystemCalls = {
    OpenCall, MakeTemporaryCall, read,  write, ReserveCall, fsync, ftruncate, fchmod,
    fchown,   RenameCall,        fsync, close, UnlinkCall};
const TSaveCalls *installedCalls = &kSystemCalls;

// --- Paths -------------------------------------------------------------------

// Where the temporary file goes when the target's folder takes none.
constexpr const char *kSystemTemporaryFolder = "/tmp/";

int TemporaryFolder(const TReplacementStream::TPlatform &platform)
{
    return platform.elsewhere != -1 ? platform.elsewhere : platform.folder;
}

// The system's words for an error, taken right after the call that failed.
TString SystemReason(int error) { return StringFromBytes(strerror(error)); }

void SetReason(TString *reason, const TString &text)
{
    if (reason)
        *reason = text;
}

TFailure SystemFailure(int error) { return TFailure(std::string_view(strerror(error))); }

// More links than this on the way to the file is a loop, as for the kernel.
constexpr int kMaxLinks = 40;

// The folder part of a name, with its slash, and the last part.
std::pair<std::string, std::string> SplitName(const std::string &name)
{
    const size_t slash = name.rfind('/');
    if (slash == std::string::npos)
        return {std::string(), name};
    return {name.substr(0, slash + 1), name.substr(slash + 1)};
}

// A folder opened to work in. A folder that may be searched but not read
// still serves every call but the sync, through a path handle.
int OpenFolder(int at, const std::string &folder)
{
    const char *name = folder.empty() ? "." : folder.c_str();
    int fd = openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#ifdef O_PATH
    if (fd == -1 && errno == EACCES)
        fd = openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
    return fd;
}

void CloseFolder(int &fd)
{
    if (fd >= 0)
        close(std::exchange(fd, -1));
}

// Where the target lies: an open handle on the folder that holds it and its
// name there, found by following the name's symbolic links one by one, each
// read in the folder that holds it, so that neither /proc nor a full path
// (which may be longer than PATH_MAX) is needed. file is what the kernel
// opened (then it must be what the walk ends at), or null for a name with
// nothing there. 0, or the errno that stopped the walk; ESTALE when the walk
// ends somewhere else than at the opened file (it was moved or replaced).
int FindPlace(const std::string &name, const struct stat *file, TReplacementStream::TPlatform &place)
{
    std::string rest = name;
    std::string shown;
    int at = AT_FDCWD;
    for (int links = 0;; ++links) {
        if (links > kMaxLinks) {
            CloseFolder(at);
            return ELOOP;
        }
        auto [folder, last] = SplitName(rest);
        const int opened = OpenFolder(at, folder);
        const int error = errno;
        CloseFolder(at);
        if (opened == -1)
            return error;
        at = opened;
        shown = folder.starts_with('/') ? folder : shown + folder;
        struct stat found {};
        if (fstatat(at, last.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) {
            const int missing = errno;
            if (missing == ENOENT && !file) {
                place.folder = at;
                place.folderShown = shown;
                place.target = last;
                return 0;
            }
            CloseFolder(at);
            return missing;
        }
        if (S_ISLNK(found.st_mode)) {
            std::string link(found.st_size > 0 ? size_t(found.st_size) + 1 : 256, '\0');
            for (;;) {
                const ssize_t n = readlinkat(at, last.c_str(), link.data(), link.size());
                if (n < 0) {
                    const int unreadable = errno;
                    CloseFolder(at);
                    return unreadable;
                }
                if (size_t(n) < link.size()) {
                    link.resize(size_t(n));
                    break;
                }
                link.resize(link.size() * 2);
            }
            rest = link;
            continue;
        }
        if (!file || found.st_dev != file->st_dev || found.st_ino != file->st_ino) {
            CloseFolder(at);
            return ESTALE;
        }
        place.folder = at;
        place.folderShown = shown;
        place.target = last;
        return 0;
    }
}

// Why the walk of FindPlace failed, for the person saving.
TString PlaceReason(int error)
{
    if (error == ESTALE)
        return u"the folder that holds the file cannot be found (it was moved or replaced while it was "
               u"opened)";
    return u"the folder that holds the file cannot be found: " + SystemReason(error);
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
// synced (some file systems refuse, a folder opened only as a path) is no
// reason to fail the save.
void SyncFolder(int folder) { [[maybe_unused]] const int ignored = SaveCalls().syncFolder(folder); }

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

// Whether a path can be shown as it is: no byte that could steer a terminal.
bool IsShowable(const std::string &path)
{
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

// A failure after the copy into the target began: the temporary file, the
// one whole copy of the new PNG, stays, and the reason says where it is.
TFailure KeptFailure(TReplacementStream::TPlatform &platform, const TString &why)
{
    {
        TFatalSignalBlock block;
        UnlistForRemovalOnSignal(std::exchange(platform.slot, -1));
    }
    platform.keepTemp = true;
    const std::string path =
        (platform.elsewhere != -1 ? std::string(kSystemTemporaryFolder) : platform.folderShown) +
        platform.temp;
    const TString where = IsShowable(path)
                              ? StringFromBytes(path)
                              : StringFromBytes(platform.temp) + u" in the folder that holds the file";
    return TFailure(why + u"; the new PNG is kept in " + where);
}

// After the rename was refused, or where the temporary file lies in another
// folder: its bytes go into the target through the descriptor opened at the
// start, which is then cut to their length. Its new length is reserved first, so that a full disk fails
// the save before the old bytes are touched; from then on the ending signals
// wait until the copy is done, and the temporary file stays until the
// target is whole and on the disk.
TStatus CopyInPlace(TReplacementStream::TPlatform &platform, int64_t length)
{
    const TSaveCalls &calls = SaveCalls();
    const int reader =
        calls.open(TemporaryFolder(platform), platform.temp.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC, 0);
    if (reader == -1)
        return SystemFailure(errno);
    struct TReader {
        int fd;
        ~TReader() { SaveCalls().close(fd); } // only read: its close loses nothing
    } closer{reader};

    TFatalSignalBlock held;
    struct stat old {};
    if (fstat(platform.targetFd, &old) != 0)
        return SystemFailure(errno);
    if (calls.reserve(platform.targetFd, static_cast<off_t>(length)) != 0) {
        const int error = errno;
        // A reservation that grew the file before it ran out gives the
        // length back: the old file stays as it was.
        struct stat now {};
        if (fstat(platform.targetFd, &now) == 0 && now.st_size != old.st_size) [[maybe_unused]]
            const int ignored = calls.ftruncate(platform.targetFd, old.st_size);
        return SystemFailure(error);
    }
    // The target holds new bytes from here: no longer the empty file a
    // failure would remove.
    UnlistForRemovalOnSignal(std::exchange(platform.createdSlot, -1));
    platform.created.clear();

    platform.fd = std::exchange(platform.targetFd, -1);
    std::vector<uint8_t> buffer(64 * 1024);
    int64_t copied = 0;
    for (;;) {
        const ssize_t n = calls.read(reader, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return KeptFailure(platform, SystemReason(errno));
        if (n == 0)
            break;
        if (const TStatus written = WriteEvery(platform.fd, buffer.data(), static_cast<size_t>(n)); !written)
            return KeptFailure(platform, written.Reason());
        copied += n;
    }
    if (copied != length)
        return KeptFailure(platform, SystemReason(EIO));
    if (calls.ftruncate(platform.fd, static_cast<off_t>(length)) != 0)
        return KeptFailure(platform, SystemReason(errno));
    if (calls.fsync(platform.fd) != 0)
        return KeptFailure(platform, SystemReason(errno));
    if (calls.close(std::exchange(platform.fd, -1)) != 0)
        return KeptFailure(platform, SystemReason(errno));
    {
        TFatalSignalBlock block;
        if (calls.unlink(TemporaryFolder(platform), platform.temp.c_str()) != 0)
            return KeptFailure(platform, SystemReason(errno));
        UnlistForRemovalOnSignal(std::exchange(platform.slot, -1));
        platform.temp.clear();
    }
    return {};
}

} // namespace

const TSaveCalls &SaveCalls() { return *installedCalls; }

void InstallSaveCalls(const TSaveCalls *calls) { installedCalls = calls ? calls : &kSystemCalls; }

TReplacementStream::~TReplacementStream() { Discard(); }

std::shared_ptr<TReplacementStream> TReplacementStream::Open(const TString &path, TString *reason)
{
    if (!IsUsableName(path, TPathStyle::Posix)) {
        SetReason(reason, SystemReason(path.empty() ? ENOENT : EINVAL));
        return nullptr;
    }
    const std::string name = SystemName(path);
    if (name.back() == '/') {
        SetReason(reason, SystemReason(EISDIR));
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
    auto fail = [&platform, reason](const TString &why) -> std::shared_ptr<TReplacementStream> {
        auto stream = std::make_shared<TReplacementStream>();
        stream->_platform = std::move(platform);
        stream->Discard();
        SetReason(reason, why);
        return nullptr;
    };

    InstallFatalSignalHandler();
    // What `>` would open: links followed by the kernel, a folder, a socket
    // or a file the process may not write refused with its reason. Nothing
    // is created here but through a dangling link, as `>` would: an absent
    // file appears only by the rename, whole.
    int target = calls.open(AT_FDCWD, name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC, 0);
    struct stat status {};
    if (target == -1) {
        int error = errno;
        struct stat link {};
        if (error == ENOENT && lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            // Made and listed for removal together, so that a signal never
            // leaves it behind empty.
            TFatalSignalBlock block;
            target = calls.open(AT_FDCWD, name.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
            error = errno;
            if (target != -1 && fstat(target, &status) == 0 && S_ISREG(status.st_mode) &&
                FindPlace(name, &status, *platform) == 0) {
                platform->createdDevice = status.st_dev;
                platform->createdInode = status.st_ino;
                platform->created = platform->target;
                platform->createdSlot = ListForRemovalOnSignal(platform->folder, platform->created);
            }
        }
        // A link that leads nowhere the kernel can make a file fails as `>`
        // would; only a name with nothing at all there is left to the rename.
        if (target == -1 && (error != ENOENT || S_ISLNK(link.st_mode)))
            return fail(SystemReason(error));
    }
    platform->targetFd = target;

    if (target != -1 && fstat(target, &status) != 0)
        return fail(SystemReason(errno));
    // A FIFO, a device, a pipe (a link to /dev/stdout): written in place
    // through that descriptor; renaming a file over them would destroy them.
    if (target != -1 && !S_ISREG(status.st_mode)) {
        platform->targetFd = -1;
        return adopt(target);
    }

    // A regular file, or nothing: the temporary file goes in the folder
    // that really holds it. Where that folder cannot be found the save
    // fails: written in place, a failure would lose the old file.
    if (platform->folder == -1) {
        if (const int error = FindPlace(name, target != -1 ? &status : nullptr, *platform))
            return fail(target != -1 ? PlaceReason(error) : SystemReason(error));
    }

    std::string temp = ".cubestrip-XXXXXX";
    int fd = -1;
    int error = 0;
    {
        TFatalSignalBlock block;
        fd = calls.makeTemporary(platform->folder, temp.data(), O_CLOEXEC);
        error = errno;
        if (fd != -1)
            platform->slot = ListForRemovalOnSignal(platform->folder, temp);
    }
    // A folder that takes no new file, holding a file that may be written:
    // the PNG is made in the system's temporary folder and copied in at the
    // commit, as where the rename is refused.
    if (fd == -1 && target != -1 && (error == EACCES || error == EPERM)) {
        platform->elsewhere = OpenFolder(AT_FDCWD, kSystemTemporaryFolder);
        if (platform->elsewhere != -1) {
            TFatalSignalBlock block;
            temp = ".cubestrip-XXXXXX";
            fd = calls.makeTemporary(platform->elsewhere, temp.data(), O_CLOEXEC);
            error = errno;
            if (fd != -1) {
                platform->slot = ListForRemovalOnSignal(platform->elsewhere, temp);
                platform->temp = temp;
                platform->copyOnCommit = true;
                return adopt(fd);
            }
            CloseFolder(platform->elsewhere);
        }
    }
    if (fd == -1) {
        // No folder takes a temporary file: written in place, so a failure
        // in the middle of the write loses the old bytes. The old file is cut
        // only at the commit, so a save refused before its first byte still
        // keeps it.
        if (target != -1 && (error == EACCES || error == EPERM)) {
            platform->trimOnCommit = true;
            platform->targetFd = -1;
            return adopt(target);
        }
        return fail(SystemReason(error));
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
        SetReason(reason, SystemReason(EBADF));
        return 0;
    }
    TPlatform &platform = *_platform;
    const TSaveCalls &calls = SaveCalls();
    const bool direct = platform.temp.empty();
    const int64_t length = _pos;
    TStatus done = PushBuffer();
    if (done && platform.trimOnCommit && calls.ftruncate(platform.fd, static_cast<off_t>(length)) != 0)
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
    if (done && platform.copyOnCommit) {
        done = CopyInPlace(platform, length);
    } else if (done && !direct) {
        int error = 0;
        {
            TFatalSignalBlock block;
            if (calls.rename(platform.folder, platform.temp.c_str(), platform.target.c_str()) != 0) {
                error = errno;
            } else {
                // The name is the new file's now: neither the handler nor a
                // failure may remove it.
                UnlistForRemovalOnSignal(std::exchange(platform.slot, -1));
                UnlistForRemovalOnSignal(std::exchange(platform.createdSlot, -1));
                platform.created.clear();
                platform.temp.clear();
            }
        }
        if (error && WriteInPlaceInstead(error) && platform.targetFd != -1)
            done = CopyInPlace(platform, length);
        else if (error)
            done = SystemFailure(error);
        if (done)
            SyncFolder(platform.folder);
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
    UnlistForRemovalOnSignal(std::exchange(platform.createdSlot, -1));
    platform.created.clear();
    CloseFolder(platform.folder);
    CloseFolder(platform.elsewhere);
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
    {
        TFatalSignalBlock block;
        // A file made through a dangling link for this save, still empty,
        // goes again: the failed save leaves the link dangling as it found
        // it.
        if (!platform.created.empty()) {
            struct stat made {};
            if (fstatat(platform.folder, platform.created.c_str(), &made, AT_SYMLINK_NOFOLLOW) == 0 &&
                made.st_dev == platform.createdDevice && made.st_ino == platform.createdInode &&
                made.st_size == 0)
                calls.unlink(platform.folder, platform.created.c_str());
            platform.created.clear();
        }
        UnlistForRemovalOnSignal(std::exchange(platform.createdSlot, -1));
        if (!platform.temp.empty() && !platform.keepTemp)
            calls.unlink(TemporaryFolder(platform), platform.temp.c_str());
        UnlistForRemovalOnSignal(std::exchange(platform.slot, -1));
        platform.temp.clear();
    }
    CloseFolder(platform.folder);
    CloseFolder(platform.elsewhere);
}

} // namespace cubestrip
