// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <windows.h>

#include "../../runtime/Api.h"

namespace cubestrip {

// The system calls a save makes that change something or can fail it
// midway, one entry each with the system's own signature, so that a test
// can put its own in their place and fail any one of them. Queries (the
// file's type, attributes and final name) are called directly.
struct TSaveCalls {
    HANDLE(WINAPI *createFile)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
    BOOL(WINAPI *writeFile)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
    BOOL(WINAPI *flushFileBuffers)(HANDLE);
    BOOL(WINAPI *setEndOfFile)(HANDLE);
    // Marks a file for deletion with its last handle, or takes the mark back.
    BOOL(WINAPI *setFileInformationByHandle)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);
    BOOL(WINAPI *replaceFile)(LPCWSTR, LPCWSTR, LPCWSTR, DWORD, LPVOID, LPVOID);
    BOOL(WINAPI *moveFileEx)(LPCWSTR, LPCWSTR, DWORD);
    BOOL(WINAPI *setFileAttributes)(LPCWSTR, DWORD);
    BOOL(WINAPI *deleteFile)(LPCWSTR);
    BOOL(WINAPI *closeHandle)(HANDLE);
};

// The calls every save makes: the system's own unless a test installed
// others.
const TSaveCalls &SaveCalls();

// For tests: later saves make these calls; null gives the system's back.
void InstallSaveCalls(const TSaveCalls *calls);

} // namespace cubestrip
