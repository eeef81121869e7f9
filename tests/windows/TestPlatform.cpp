// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <windows.h>

#include <io.h>

#include "TestPlatform.h"
#include "Wide.h"

// Windows has no POSIX permission bits, owners as numbers, FIFOs in the file
// system, device nodes or Unix-domain socket files: each call says so, and
// the tests that need them skip.

bool HasPermissionBits() { return false; }

int FileModeBits(const std::string &) { return -1; }

int SetCreationMask(int) { return -1; }

TFileOwner OwnerOf(const std::string &) { return {}; }

TFileOwner ProcessOwner() { return {}; }

bool IsSuperUser() { return false; }

TFileOwner UnprivilegedOwner() { return {}; }

int SetOwner(const std::string &, const TFileOwner &) { return 0; }

int HideFile(const std::string &path)
{
    const std::wstring name = Wide(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return 0;
    return SetFileAttributesW(name.c_str(), attributes | FILE_ATTRIBUTE_HIDDEN) ? 1 : 0;
}

int IsHiddenFile(const std::string &path)
{
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return -1;
    return (attributes & FILE_ATTRIBUTE_HIDDEN) != 0 ? 1 : 0;
}

int MakeFifo(const std::string &) { return 0; }

int MakeNullDevice(const std::string &) { return 0; }

int MakeSocketFile(const std::string &) { return 0; }

void ReleaseFifoReader(const std::string &) {}

// Windows keeps its permissions in its own lists, mounts no files and has no
// such kernel settings: what ReplaceFileW keeps is tested through it.
int SetKernelSetting(const std::string &, int) { return -1; }

int BindMount(const std::string &, const std::string &) { return 0; }

std::string HideProcInThisProcess() { return "Windows has no /proc to hide"; }

int MountSmallDisk(const std::string &, int64_t) { return 0; }

int Unmount(const std::string &) { return 0; }

int SetUserAttribute(const std::string &, const std::string &, const std::string &) { return 0; }

int HasUserAttribute(const std::string &, const std::string &) { return -1; }

int GrantReadByAccessList(const std::string &, int64_t) { return 0; }

int HasAccessList(const std::string &) { return -1; }

bool SystemTextIsUtf16() { return true; }

bool PosixShellAvailable() { return false; }

bool PathsHaveDrives() { return true; }

bool DescriptorIsOpen(int fd) { return _get_osfhandle(fd) != -1; }

// While any handle that reads or writes the file is held, an open that
// shares nothing fails.
bool FileIsOpen(const std::string &path)
{
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION;
    CloseHandle(file);
    return false;
}
