// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "TestPlatform.h"

#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

// Gives tests a plain way to ask and change things on a POSIX system, with Linux's own calls for
// mounts, attributes and /proc. Actions mostly report 1 for done and 0 for failed, while questions
// that may stay open use -1 for unknown. Several calls need superuser rights and report their lack
// as an ordinary failure. The creation mask and the mount namespace belong to the whole process,
// so a caller has to restore them or work in a child.
bool HasPermissionBits() { return true; }

int FileModeBits(const std::string &path)
{
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0)
        return -1;
    // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100644
    // becomes 0644.
    return static_cast<int>(status.st_mode & 07777);
}

// Returns the previous mask, which the caller needs to put it back.
int SetCreationMask(int mask) { return static_cast<int>(umask(static_cast<mode_t>(mask))); }

TFileOwner OwnerOf(const std::string &path)
{
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0)
        return {};
    return {status.st_uid, status.st_gid};
}

TFileOwner ProcessOwner() { return {geteuid(), getegid()}; }

bool IsSuperUser() { return geteuid() == 0; }

TFileOwner UnprivilegedOwner()
{
    const passwd *entry = getpwnam("nobody");
    // An account with id 0 would have every right, so it counts as missing too.
    if (!entry || entry->pw_uid == 0)
        return {};
    return {entry->pw_uid, entry->pw_gid};
}

int SetOwner(const std::string &path, const TFileOwner &owner)
{
    // lchown changes a symbolic link itself, in step with OwnerOf, which reads it with lstat.
    return lchown(path.c_str(), static_cast<uid_t>(owner.user), static_cast<gid_t>(owner.group)) == 0 ? 1 : 0;
}

// Hidden means a leading dot here, a part of the name rather than a mark.
int HideFile(const std::string &) { return 0; }

int IsHiddenFile(const std::string &) { return -1; }

int MakeFifo(const std::string &path) { return mkfifo(path.c_str(), 0644) == 0 ? 1 : 0; }

int MakeNullDevice(const std::string &path)
{
    // The chmod is needed because mknod's mode is cut by the creation mask: under 022, 0666 would
    // become 0644.
    if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 || chmod(path.c_str(), 0666) != 0)
        return 0;
    // A container may allow making the node but not opening it.
    const int fd = open(path.c_str(), O_WRONLY);
    if (fd == -1) {
        unlink(path.c_str());
        return 0;
    }
    close(fd);
    return 1;
}

int MakeSocketFile(const std::string &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The closing zero needs room as well, so a path exactly as long as the array is refused.
    if (path.size() >= sizeof address.sun_path)
        return 0;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd == -1)
        return 0;
    const int bound = bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    // The file that bind made stays after the socket is closed.
    close(fd);
    return bound == 0 ? 1 : 0;
}

void ReleaseFifoReader(const std::string &path)
{
    // Opening the write side frees a reader blocked in its own open, and closing it gives that
    // reader end of file. With O_NONBLOCK the call fails at once when no one is reading, instead
    // of waiting.
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd != -1)
        close(fd);
}

// Returns the value that held before, for putting it back, or -1 when the setting cannot be read
// or written.
int SetKernelSetting(const std::string &name, int value)
{
    std::string file = "/proc/sys/" + name;
    // Skips the 10 characters of /proc/sys/ and turns the dots of the name into folders:
    // kernel.pid_max becomes /proc/sys/kernel/pid_max.
    std::replace(file.begin() + 10, file.end(), '.', '/');
    int previous = -1;
    if (!(std::ifstream(file) >> previous))
        return -1;
    std::ofstream out(file);
    // The flush sends the value now, since a refusal by the kernel shows only at the actual write.
    if (!(out << value << '\n') || !out.flush())
        return -1;
    return previous;
}

int BindMount(const std::string &from, const std::string &at)
{
    return mount(from.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0 ? 1 : 0;
}

int Unmount(const std::string &at) { return umount(at.c_str()) == 0 ? 1 : 0; }

// Returns an empty text on success, else the reason. The process does not get /proc back here, so
// this belongs in a child.
std::string HideProcInThisProcess()
{
    if (unshare(CLONE_NEWNS) != 0)
        return std::string("no mount namespace of its own: ") + strerror(errno);
    // Mounts made here must not reach the rest of the system.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("the mounts cannot be made private: ") + strerror(errno);
    if (mount("none", "/proc", "tmpfs", 0, "size=4k") != 0)
        return std::string("/proc cannot be covered: ") + strerror(errno);
    return access("/proc/self/fd", F_OK) == 0 ? "/proc is still there" : "";
}

int MountSmallDisk(const std::string &at, int64_t bytes)
{
    // Once the tmpfs has reached this size, writes to it fail with ENOSPC.
    const std::string options = "size=" + std::to_string(bytes);
    return mount("none", at.c_str(), "tmpfs", 0, options.c_str()) == 0 ? 1 : 0;
}

int SetUserAttribute(const std::string &path, const std::string &name, const std::string &value)
{
    return setxattr(path.c_str(), ("user." + name).c_str(), value.data(), value.size(), 0) == 0 ? 1 : 0;
}

int HasUserAttribute(const std::string &path, const std::string &name)
{
    // Size 0 asks only for the length, so an attribute with an empty value still counts as
    // present.
    if (getxattr(path.c_str(), ("user." + name).c_str(), nullptr, 0) >= 0)
        return 1;
    // ENODATA is a definite no; other errors, such as a missing file, leave the question open.
    return errno == ENODATA ? 0 : -1;
}

namespace {

// Linux's form of an access-control list in its extended attribute: a
// version, then tag, permissions and id of each entry, in tag order.
void AppendAclEntry(std::string &acl, uint16_t tag, uint16_t permissions, uint32_t id)
{
    // Written low byte first whatever the machine's own order: id 1000, or 0x3E8, becomes E8 03 00
    // 00.
    const unsigned char entry[8] = {
        uint8_t(tag), uint8_t(tag >> 8), uint8_t(permissions), uint8_t(permissions >> 8),
        uint8_t(id),  uint8_t(id >> 8),  uint8_t(id >> 16),    uint8_t(id >> 24)};
    acl.append(reinterpret_cast<const char *>(entry), sizeof entry);
}

const char kAccessList[] = "system.posix_acl_access";

} // namespace

int GrantReadByAccessList(const std::string &path, int64_t user)
{
    // The length is given because the text holds zero bytes, at the first of which the string
    // would otherwise end.
    std::string acl("\x02\0\0\0", 4);
    // Stands in the id field of entries that name no particular account.
    const uint32_t none = 0xFFFFFFFF;
    AppendAclEntry(acl, 0x01, 6, none);                        // the owner: read, write
    AppendAclEntry(acl, 0x02, 4, static_cast<uint32_t>(user)); // the user: read
    AppendAclEntry(acl, 0x04, 4, none);                        // the group: read
    // The mask bounds what a named user gets, so without read here the user's entry would grant
    // nothing.
    AppendAclEntry(acl, 0x10, 4, none);                        // the mask
    AppendAclEntry(acl, 0x20, 0, none);                        // others: nothing
    return setxattr(path.c_str(), kAccessList, acl.data(), acl.size(), 0) == 0 ? 1 : 0;
}

int HasAccessList(const std::string &path)
{
    if (getxattr(path.c_str(), kAccessList, nullptr, 0) >= 0)
        return 1;
    return errno == ENODATA ? 0 : -1;
}

bool SystemTextIsUtf16() { return false; }

bool PosixShellAvailable() { return true; }

bool PathsHaveDrives() { return false; }

bool DescriptorIsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

bool FileIsOpen(const std::string &path)
{
    struct stat file {};
    // A path already removed gives false, even if a descriptor still holds the file.
    if (stat(path.c_str(), &file) != 0)
        return false;
    // Each open descriptor shows as a link to what it holds.
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        struct stat held {};
        // Device and inode identify the file, so one opened under another name is found too.
        if (stat(entry.path().c_str(), &held) == 0 && held.st_dev == file.st_dev &&
            held.st_ino == file.st_ino)
            return true;
    }
    return false;
}
