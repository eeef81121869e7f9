// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "stream/ReplacementStream.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>

#include "stream/windows/SaveCalls.h"

#include "runtime/windows/SystemName.h"

namespace cubestrip {

// Windows keeps a file's ACL and creation time with the file name only when
// ReplaceFileW swaps the new file in; MoveFileExW serves a target that does
// not exist yet. The hidden, system and not-indexed marks are set again after
// the swap: not every ReplaceFileW carries them over. The temporary file is marked for deletion
// from the moment it exists, so that however the process ends (Ctrl-C,
// a crash, being killed) it goes with the last handle; Commit() takes the
// mark back just before the swap.

struct TReplacementStream::TPlatform {
    std::wstring target;
    std::wstring temp; // empty for a direct write
    bool targetExisted = false;
    DWORD keptMarks = 0;                  // of the old file, to set on the new one
    HANDLE handle = INVALID_HANDLE_VALUE; // the file written, until the commit or discard
    bool disk = false;                    // a file on a disk, not a device or pipe
};

namespace {

const TSaveCalls kSystemCalls = {
    CreateFileW,  WriteFile,   FlushFileBuffers,   SetEndOfFile, SetFileInformationByHandle,
    ReplaceFileW, MoveFileExW, SetFileAttributesW, DeleteFileW,  CloseHandle};
const TSaveCalls *installedCalls = &kSystemCalls;

void SetReason(TString *reason, const TString &text)
{
    if (reason)
        *reason = text;
}

void SetSystemReason(TString *reason, DWORD error) { SetReason(reason, SystemErrorText(error)); }

TFailure SystemFailure(DWORD error) { return TFailure(SystemErrorText(error)); }

// The folder part of a system name, with its separator (runtime/Path's
// rule): "C:\a\" for "C:\a\b.png", "D:" for "D:b.png", empty for a bare name.
std::wstring FolderOf(const std::wstring &path)
{
    return WideFromString(cubestrip::FolderOf(StringFromWide(path), TPathStyle::Windows));
}

class THandle {
  public:
    explicit THandle(HANDLE handle) : _handle(handle) {}
    ~THandle()
    {
        if (Valid())
            SaveCalls().closeHandle(_handle);
    }
    THandle(const THandle &) = delete;
    THandle &operator=(const THandle &) = delete;

    bool Valid() const { return _handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return _handle; }
    HANDLE Release()
    {
        HANDLE handle = _handle;
        _handle = INVALID_HANDLE_VALUE;
        return handle;
    }

  private:
    HANDLE _handle;
};

// What is at the target, found through its handle so that links and device
// names resolve as an open would resolve them.
struct TTarget {
    bool exists = false;
    bool directory = false;
    bool readOnly = false;
    bool regularFile = false; // on a disk, not a device or pipe
    DWORD attributes = 0;
    std::wstring resolved; // the file a link names
};

bool Inspect(const std::wstring &path, TTarget &target, TString *reason)
{
    THandle handle(SaveCalls().createFile(path.c_str(), 0,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.Valid()) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return true;
        // A missing folder is reported when the temporary file cannot be made;
        // anything else (no access, a bad name) ends the save here.
        if (error == ERROR_PATH_NOT_FOUND)
            return true;
        SetSystemReason(reason, error);
        return false;
    }
    target.exists = true;
    if (GetFileType(handle.Get()) != FILE_TYPE_DISK)
        return true;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle.Get(), &info)) {
        SetSystemReason(reason, GetLastError());
        return false;
    }
    target.directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    target.readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    target.regularFile = !target.directory;
    target.attributes = info.dwFileAttributes;
    // A link is replaced through: the file it names takes the new bytes.
    const DWORD linkAttributes = GetFileAttributesW(path.c_str());
    if (linkAttributes != INVALID_FILE_ATTRIBUTES && (linkAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        std::wstring buffer(32768, L'\0');
        const DWORD n =
            GetFinalPathNameByHandleW(handle.Get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n > 0 && n < buffer.size())
            target.resolved.assign(buffer.data(), n);
    }
    return true;
}

bool MarkForDeletion(HANDLE handle, bool remove)
{
    FILE_DISPOSITION_INFO disposition;
    disposition.DeleteFile = remove ? TRUE : FALSE;
    return SaveCalls().setFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                                  sizeof disposition) != 0;
}

// The full name, so that a later change of folder or drive cannot move the
// target.
std::wstring FullPath(const std::wstring &path)
{
    std::wstring buffer(32768, L'\0');
    const DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (n == 0 || n >= buffer.size())
        return path;
    buffer.resize(n);
    return buffer;
}

// A new file beside the target, named so that no other run picks the same.
HANDLE CreateTemporaryFile(const std::wstring &folder, std::wstring &name, DWORD &error)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t suffix[40];
        swprintf(suffix, 40, L".cubestrip-%08lx%04x.tmp", GetCurrentProcessId(),
                 (counter++ + static_cast<unsigned>(GetTickCount64())) & 0xFFFF);
        name = folder + suffix;
        HANDLE handle =
            SaveCalls().createFile(name.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                   nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE)
            return handle;
        error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return INVALID_HANDLE_VALUE;
    }
    return INVALID_HANDLE_VALUE;
}

} // namespace

const TSaveCalls &SaveCalls() { return *installedCalls; }

void InstallSaveCalls(const TSaveCalls *calls) { installedCalls = calls ? calls : &kSystemCalls; }

TReplacementStream::~TReplacementStream() { Discard(); }

std::shared_ptr<TReplacementStream> TReplacementStream::Open(const TString &path, TString *reason)
{
    SetReason(reason, TString());
    if (!IsUsableName(path, TPathStyle::Windows)) {
        SetReason(reason, u"Invalid file name");
        return nullptr;
    }
    std::wstring target = SystemName(path);

    TTarget found;
    if (!Inspect(target, found, reason))
        return nullptr;
    if (found.directory) {
        SetReason(reason, u"Is a directory");
        return nullptr;
    }
    if (found.readOnly) {
        SetReason(reason, u"Read-only file");
        return nullptr;
    }
    target = found.resolved.empty() ? FullPath(target) : found.resolved;

    auto stream = std::make_shared<TReplacementStream>();
    stream->_platform = std::make_unique<TPlatform>();
    TPlatform &platform = *stream->_platform;
    platform.target = target;
    platform.targetExisted = found.exists;
    platform.keptMarks = found.attributes &
                         (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);

    const TSaveCalls &calls = SaveCalls();
    DWORD error = ERROR_SUCCESS;
    if (!found.exists || found.regularFile) {
        std::wstring temp;
        THandle handle(CreateTemporaryFile(FolderOf(target), temp, error));
        if (handle.Valid()) {
            if (!MarkForDeletion(handle.Get(), true)) {
                error = GetLastError();
                calls.closeHandle(handle.Release());
                calls.deleteFile(temp.c_str());
                SetSystemReason(reason, error);
                return nullptr;
            }
            platform.temp = temp;
            platform.disk = true;
            platform.handle = handle.Release();
        } else if (!(found.exists && error == ERROR_ACCESS_DENIED)) {
            SetSystemReason(reason, error);
            return nullptr;
        }
    }
    if (platform.handle == INVALID_HANDLE_VALUE) {
        // A device, or a writable file in a folder that takes no new file:
        // written in place, as opening the path would. The old bytes past
        // the new end go only at the commit, so a save refused before its
        // first byte keeps the file whole.
        THandle handle(calls.createFile(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!handle.Valid()) {
            SetSystemReason(reason, GetLastError());
            return nullptr;
        }
        platform.disk = GetFileType(handle.Get()) == FILE_TYPE_DISK;
        platform.handle = handle.Release();
    }
    stream->_open = true;
    return stream;
}

TStatus TReplacementStream::WriteOut(const uint8_t *bytes, size_t count)
{
    const TSaveCalls &calls = SaveCalls();
    while (count > 0) {
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(count, 1u << 30));
        DWORD written = 0;
        if (!calls.writeFile(_platform->handle, bytes, piece, &written, nullptr))
            return SystemFailure(GetLastError());
        if (written == 0)
            return SystemFailure(ERROR_WRITE_FAULT);
        bytes += written;
        count -= written;
    }
    return {};
}

int TReplacementStream::Commit(TString *reason)
{
    SetReason(reason, TString());
    if (!_open) {
        // Closed before the commit: discarded, or committed already.
        Discard();
        SetReason(reason, u"The file was closed before it was complete");
        return 0;
    }
    TPlatform &platform = *_platform;
    const TSaveCalls &calls = SaveCalls();
    // The buffered tail and the file's data go to the disk, so a full or
    // failing disk shows before anything is replaced. Devices and pipes
    // have nothing to push.
    TStatus done = PushBuffer();
    if (done && platform.disk && !calls.flushFileBuffers(platform.handle))
        done = SystemFailure(GetLastError());
    if (done && platform.temp.empty() && platform.disk && !calls.setEndOfFile(platform.handle))
        done = SystemFailure(GetLastError());
    if (done && !platform.temp.empty() && !MarkForDeletion(platform.handle, false))
        done = SystemFailure(GetLastError());
    if (!done) {
        Discard();
        SetReason(reason, done.Reason());
        return 0;
    }
    const bool closed = calls.closeHandle(std::exchange(platform.handle, INVALID_HANDLE_VALUE)) != FALSE;
    const DWORD closeError = closed ? ERROR_SUCCESS : GetLastError();
    _open = false;
    _buffered = 0;
    _pos = 0;
    if (!closed) {
        // No longer marked: it goes only when told.
        if (!platform.temp.empty())
            calls.deleteFile(platform.temp.c_str());
        SetSystemReason(reason, closeError);
        return 0;
    }
    if (platform.temp.empty())
        return 1;

    bool moved = false;
    DWORD error = ERROR_SUCCESS;
    if (platform.targetExisted) {
        moved = calls.replaceFile(platform.target.c_str(), platform.temp.c_str(), nullptr,
                                  REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                                  nullptr) != FALSE;
        error = moved ? ERROR_SUCCESS : GetLastError();
        // Gone since it was looked at: then there is nothing to keep.
        if (error == ERROR_FILE_NOT_FOUND)
            platform.targetExisted = false;
        // The bytes are in place; a mark that does not take is not worth
        // failing the save for, as with ReplaceFileW's own merge errors.
        if (moved && platform.keptMarks != 0)
            calls.setFileAttributes(platform.target.c_str(), platform.keptMarks | FILE_ATTRIBUTE_ARCHIVE);
    }
    if (!platform.targetExisted) {
        moved = calls.moveFileEx(platform.temp.c_str(), platform.target.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
        error = moved ? ERROR_SUCCESS : GetLastError();
    }
    if (!moved) {
        calls.deleteFile(platform.temp.c_str());
        SetSystemReason(reason, error);
        return 0;
    }
    platform.temp.clear();
    return 1;
}

void TReplacementStream::Discard()
{
    _open = false;
    _buffered = 0;
    _pos = 0;
    // The mark set at creation removes a temporary file with its last handle.
    if (_platform && _platform->handle != INVALID_HANDLE_VALUE)
        SaveCalls().closeHandle(std::exchange(_platform->handle, INVALID_HANDLE_VALUE));
}

} // namespace cubestrip
