// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

// Operating-system services that only some platforms offer, for the tests.
// Each call says when the platform cannot do it (false, 0, -1 or an empty
// result, as its comment tells), so that a test can GTEST_SKIP() with a
// reason instead of being built differently per platform. The POSIX side is
// tests/posix/TestPlatform.cpp; other platforms keep their own file beside it.
// Child processes and programs are in ProgramRunner.h.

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

// --- Windows file marks -------------------------------------------------------

// Marks the file hidden; 1 on success, 0 where files carry no such mark.
int HideFile(const std::string &path);
// 1 when the file is marked hidden, 0 when not; -1 where there is no mark.
int IsHiddenFile(const std::string &path);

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

// --- What the kernel keeps beside a file --------------------------------------

// Each returns 1 when done, 0 where the platform, the file system or the
// process's privileges do not allow it.

// Sets a kernel setting ("fs.protected_symlinks"); its previous value, or -1
// where it cannot be read and set.
int SetKernelSetting(const std::string &name, int value);
// Mounts the file (or folder) from at the name at, as `mount --bind` does.
int BindMount(const std::string &from, const std::string &at);
int Unmount(const std::string &at);
// For a child process (RunInChild) only: gives it a mount namespace of its
// own in which /proc is an empty file system, as in a container or a chroot
// without /proc. Empty when done, otherwise why not (not the superuser, no
// namespaces).
std::string HideProcInThisProcess();
// Mounts an empty memory file system of that many bytes at the folder, so
// that a disk fills up on cue. 1 when done.
int MountSmallDisk(const std::string &at, int64_t bytes);
// A user extended attribute ("user.NAME") on the file.
int SetUserAttribute(const std::string &path, const std::string &name, const std::string &value);
// 1 when the file carries it, 0 when not, -1 where there are none.
int HasUserAttribute(const std::string &path, const std::string &name);
// An access-control list on the file that also lets the user read it.
int GrantReadByAccessList(const std::string &path, int64_t user);
// 1 when the file carries an access-control list beyond its mode bits, 0
// when not, -1 where there are none.
int HasAccessList(const std::string &path);

// --- Facts of the platform --------------------------------------------------

// Whether arguments and file names reach the program as UTF-16 (Windows)
// rather than one character per byte (POSIX).
bool SystemTextIsUtf16();

// Whether /bin/sh and the POSIX tools (cmake's install step, man) can be run.
bool PosixShellAvailable();

// Whether names have drive letters and UNC shares (Windows).
bool PathsHaveDrives();

// --- Open files -------------------------------------------------------------

// Whether a C runtime file descriptor of this process is still open.
bool DescriptorIsOpen(int fd);

// Whether this process still holds the file open, to show that it was
// closed again.
bool FileIsOpen(const std::string &path);
