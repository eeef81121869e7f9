// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "SaveFaults.h"

#include <csignal>

#include <windows.h>

#include "stream/windows/SaveCalls.h"

using namespace cubestrip;

namespace {

// Injected failures and InjectedFaultReason share this code, so the expected text matches the
// error that was set.
constexpr DWORD kInjectedError = ERROR_WRITE_FAULT;

// The instance the wrappers consult, set by the constructor and cleared by the destructor. There
// is room for one at a time: a second would take the first one's place, and the end of either
// uninstalls the table.
TSaveFaults *active = nullptr;
const TSaveCalls *real = nullptr; // the table the faults stand in front of

// Logs the step; true (with the last error set) when it is to fail.
bool Fault(TSaveStep step)
{
    // Without an active instance no step fails and calls go through to the real table.
    if (!active || !active->Fails(step))
        return false;
    SetLastError(kInjectedError);
    return true;
}

// A call that succeeds may change the last error all the same; these do, so
// that a reason read after later calls instead of at the one that failed
// shows.
BOOL Passed(BOOL result)
{
    // A failed real call keeps its own error, so genuine failures are still reported with their
    // true reason.
    if (result)
        SetLastError(ERROR_NOT_READY);
    return result;
}

// Handles need their own overload because their failure value is INVALID_HANDLE_VALUE, which is
// not zero and would pass for success in a BOOL test.
HANDLE Passed(HANDLE result)
{
    if (result != INVALID_HANDLE_VALUE)
        SetLastError(ERROR_NOT_READY);
    return result;
}

HANDLE WINAPI FaultyCreateFile(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                               DWORD disposition, DWORD flags, HANDLE model)
{
    // The disposition tells the two kinds of open apart: CREATE_NEW counts as making a temporary,
    // anything else as opening a file.
    const bool temporary = disposition == CREATE_NEW;
    if (Fault(temporary ? TSaveStep::CreateTemporary : TSaveStep::Open))
        return INVALID_HANDLE_VALUE;
    // This comes after Fault, so a refused attempt has already been counted as a step. It sets
    // access denied and not the injected error, which lets the two causes be told apart.
    if (temporary && active && active->RefusesTemporaries()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return Passed(real->createFile(name, access, share, security, disposition, flags, model));
}

BOOL WINAPI FaultyWriteFile(HANDLE file, LPCVOID bytes, DWORD count, LPDWORD written, LPOVERLAPPED overlapped)
{
    // An injected failure skips the real call, so no bytes reach the file and the written count is
    // left untouched. The wrappers below follow the same pattern, except for closing.
    return Fault(TSaveStep::Write) ? FALSE : Passed(real->writeFile(file, bytes, count, written, overlapped));
}

BOOL WINAPI FaultyFlushFileBuffers(HANDLE file)
{
    return Fault(TSaveStep::Sync) ? FALSE : Passed(real->flushFileBuffers(file));
}

BOOL WINAPI FaultySetEndOfFile(HANDLE file)
{
    return Fault(TSaveStep::Truncate) ? FALSE : Passed(real->setEndOfFile(file));
}

BOOL WINAPI FaultySetFileInformationByHandle(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID information,
                                             DWORD size)
{
    return Fault(TSaveStep::DeleteOnClose)
               ? FALSE
               : Passed(real->setFileInformationByHandle(file, kind, information, size));
}

BOOL WINAPI FaultyReplaceFile(LPCWSTR target, LPCWSTR replacement, LPCWSTR backup, DWORD flags,
                              LPVOID exclude, LPVOID reserved)
{
    return Fault(TSaveStep::Replace)
               ? FALSE
               : Passed(real->replaceFile(target, replacement, backup, flags, exclude, reserved));
}

BOOL WINAPI FaultyMoveFileEx(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    return Fault(TSaveStep::Rename) ? FALSE : Passed(real->moveFileEx(from, to, flags));
}

BOOL WINAPI FaultySetFileAttributes(LPCWSTR name, DWORD attributes)
{
    return Fault(TSaveStep::SetMarks) ? FALSE : Passed(real->setFileAttributes(name, attributes));
}

BOOL WINAPI FaultyDeleteFile(LPCWSTR name)
{
    return Fault(TSaveStep::Remove) ? FALSE : Passed(real->deleteFile(name));
}

// The handle is gone even when closing it fails.
BOOL WINAPI FaultyCloseHandle(HANDLE handle)
{
    const bool fail = Fault(TSaveStep::Close);
    // The real close runs even when the step is to fail; otherwise the handle would leak and keep
    // the file open for later steps.
    const BOOL result = real->closeHandle(handle);
    if (!fail)
        return Passed(result);
    // Fault set this error already, but the real close in between may have changed it.
    SetLastError(kInjectedError);
    return FALSE;
}

// The entries are matched to the table's fields by position. The flush, end-of-file and close
// wrappers have the same signature, so swapping them would still compile.
const TSaveCalls kFaultyCalls = {FaultyCreateFile,
                                 FaultyWriteFile,
                                 FaultyFlushFileBuffers,
                                 FaultySetEndOfFile,
                                 FaultySetFileInformationByHandle,
                                 FaultyReplaceFile,
                                 FaultyMoveFileEx,
                                 FaultySetFileAttributes,
                                 FaultyDeleteFile,
                                 FaultyCloseHandle};

} // namespace

TSaveFaults::TSaveFaults(int failAt, bool refuseTemporaries, bool refuseRenames)
    : _failAt(failAt), _refuseTemporaries(refuseTemporaries), _refuseRenames(refuseRenames)
{
    // The real table is fetched once, before the faulty one goes in. Fetched afterwards it could
    // be the faulty table itself, and each wrapper would then call itself without end.
    if (!real)
        real = &SaveCalls();
    // Set before the table is installed, so that the first call through it already finds the
    // instance.
    active = this;
    InstallSaveCalls(&kFaultyCalls);
}

TSaveFaults::~TSaveFaults()
{
    // The table is taken out first, while the instance its wrappers consult is still set.
    InstallSaveCalls(nullptr);
    active = nullptr;
}

TString InjectedFaultReason()
{
    wchar_t *buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in buffer, hence
    // the cast of a pointer to a pointer and the LocalFree below. IGNORE_INSERTS leaves
    // placeholders alone, as no arguments are passed.
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, kInjectedError, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                   reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    TString text;
    if (buffer) {
        // The cast keeps the text intact because wchar_t is a 16-bit UTF-16 unit on Windows. If
        // formatting failed, buffer is still null and the result is empty.
        text.assign(reinterpret_cast<const char16_t *>(buffer));
        LocalFree(buffer);
    }
    // Without the full stop and line end, as reasons are written.
    while (!text.empty() &&
           (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' ' || text.back() == u'.'))
        text.pop_back();
    return text;
}

// Without a handler for SIGTERM the C runtime ends the process right here, with no unwinding, so
// destructors of live objects do not run.
void TerminateThisProcess() { std::raise(SIGTERM); }
