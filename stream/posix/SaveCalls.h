// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <sys/types.h>

#include "../../runtime/Api.h"

namespace cubestrip {

// The system calls a save makes that change something or can fail it
// midway, one entry each, so that a test can put its own in their place and
// fail any one of them. Names are taken in an open folder (the *at calls),
// AT_FDCWD for the name as given. Queries (fstat, fstatat, readlinkat) and
// opening folders are called directly, and so is the signal handler's
// unlinkat, which must stay async-signal-safe.
struct TSaveCalls {
    // The target as the kernel finds it (creating it only through a
    // dangling link), and a temporary file read back.
    int (*open)(int folder, const char *name, int flags, mode_t mode);
    int (*makeTemporary)(int folder, char *pattern, int flags); // mkostemp, but mode 0666 less the umask
    ssize_t (*read)(int fd, void *bytes, size_t count);
    ssize_t (*write)(int fd, const void *bytes, size_t count);
    // The file's room up to length taken (fallocate from the start): 0, or
    // -1 with errno set.
    int (*reserve)(int fd, off_t length);
    int (*fsync)(int fd);
    int (*ftruncate)(int fd, off_t length);
    int (*fchmod)(int fd, mode_t mode);
    int (*fchown)(int fd, uid_t user, gid_t group);
    // renameat within the one folder.
    int (*rename)(int folder, const char *from, const char *to);
    int (*syncFolder)(int folder);
    int (*close)(int fd);
    int (*unlink)(int folder, const char *name);
};

// The calls every save makes: the system's own unless a test installed
// others.
const TSaveCalls &SaveCalls();

// For tests: later saves make these calls; null gives the system's back.
void InstallSaveCalls(const TSaveCalls *calls);

} // namespace cubestrip
