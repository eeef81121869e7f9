#include "stream/ReplacementStream.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "runtime/windows/SystemName.h"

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
    DWORD keptMarks = 0; // of the old file, to set on the new one
    bool finished = false; // committed or discarded
};

namespace {

void SetReason(TString *reason, const TString &text)
{
    if (reason)
        *reason = text;
}

// The system's words for an error, without the full stop and line end.
TString SystemReason(DWORD error)
{
    wchar_t *buffer = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                   reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    TString text;
    if (n > 0 && buffer != nullptr)
        text.assign(reinterpret_cast<const char16_t *>(buffer), n);
    if (buffer != nullptr)
        LocalFree(buffer);
    while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' ' ||
                             text.back() == u'.'))
        text.pop_back();
    if (text.empty()) {
        std::string number = std::to_string(error);
        text = u"Error " + TString(number.begin(), number.end());
    }
    return text;
}

void SetSystemReason(TString *reason, DWORD error) { SetReason(reason, SystemReason(error)); }

// The folder part of a system name, with its separator (runtime/Path's
// rule): "C:\a\" for "C:\a\b.png", "D:" for "D:b.png", empty for a bare name.
std::wstring FolderOf(const std::wstring &path)
{
    return WideFromString(::FolderOf(StringFromWide(path), TPathStyle::Windows));
}

class THandle {
public:
    explicit THandle(HANDLE handle) : _handle(handle) {}
    ~THandle()
    {
        if (Valid())
            CloseHandle(_handle);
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
    std::wstring resolved;    // the file a link names
};

bool Inspect(const std::wstring &path, TTarget &target, TString *reason)
{
    THandle handle(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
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
        const DWORD n = GetFinalPathNameByHandleW(handle.Get(), buffer.data(), static_cast<DWORD>(buffer.size()),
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
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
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
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        wchar_t suffix[40];
        swprintf(suffix, 40, L".cubestrip-%08lx%04x.tmp", GetCurrentProcessId(),
                 (counter++ + static_cast<unsigned>(GetTickCount64())) & 0xFFFF);
        name = folder + suffix;
        HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE)
            return handle;
        error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return INVALID_HANDLE_VALUE;
    }
    return INVALID_HANDLE_VALUE;
}

// A buffered C stream over a handle; the stream owns the handle from then on.
FILE *StreamOverHandle(THandle &handle)
{
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle.Get()), _O_BINARY | _O_WRONLY);
    if (fd == -1)
        return nullptr;
    handle.Release();
    FILE *file = _fdopen(fd, "wb");
    if (file == nullptr)
        _close(fd);
    return file;
}

// Pushes the buffered tail and the file's data to the disk, so a full or
// failing disk shows before anything is replaced.
bool FlushToDisk(FILE *file)
{
    if (std::fflush(file) != 0 || std::ferror(file))
        return false;
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    // Devices and pipes have nothing to push.
    return GetFileType(handle) != FILE_TYPE_DISK || FlushFileBuffers(handle);
}

} // namespace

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
    platform.keptMarks =
        found.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);

    FILE *file = nullptr;
    DWORD error = ERROR_SUCCESS;
    if (!found.exists || found.regularFile) {
        std::wstring temp;
        THandle handle(CreateTemporaryFile(FolderOf(target), temp, error));
        if (handle.Valid()) {
            if (!MarkForDeletion(handle.Get(), true)) {
                error = GetLastError();
                CloseHandle(handle.Release());
                DeleteFileW(temp.c_str());
                SetSystemReason(reason, error);
                return nullptr;
            }
            platform.temp = temp;
            file = StreamOverHandle(handle);
            if (file == nullptr) {
                platform.finished = true;
                SetReason(reason, u"Cannot open a stream over the file");
                return nullptr; // the closed handle took the file with it
            }
        } else if (!(found.exists && error == ERROR_ACCESS_DENIED)) {
            SetSystemReason(reason, error);
            return nullptr;
        }
    }
    if (file == nullptr) {
        // A device, or a writable file in a folder that takes no new file:
        // written in place, as opening the path would. The old bytes past
        // the new end go only at the commit, so a save refused before its
        // first byte keeps the file whole.
        THandle handle(CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!handle.Valid()) {
            SetSystemReason(reason, GetLastError());
            return nullptr;
        }
        file = StreamOverHandle(handle);
        if (file == nullptr) {
            SetReason(reason, u"Cannot open a stream over the file");
            return nullptr;
        }
    }
    stream->_cstream = file;
    stream->_mode = MODE_WRITE;
    return stream;
}

int TReplacementStream::Commit(TString *reason)
{
    SetReason(reason, TString());
    if (!_platform || _platform->finished || !_cstream) {
        // Closed before the commit: whatever the close met went unseen.
        Discard();
        SetReason(reason, u"The file was closed before it was complete");
        return 0;
    }
    TPlatform &platform = *_platform;
    if (!FlushToDisk(_cstream)) {
        const DWORD error = GetLastError();
        Discard();
        SetSystemReason(reason, error);
        return 0;
    }
    if (platform.temp.empty()) {
        platform.finished = true;
        HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(_cstream)));
        if (GetFileType(handle) == FILE_TYPE_DISK && !SetEndOfFile(handle)) {
            const DWORD error = GetLastError();
            Close();
            SetSystemReason(reason, error);
            return 0;
        }
        Close();
        return 1;
    }
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(_cstream)));
    if (!MarkForDeletion(handle, false)) {
        const DWORD error = GetLastError();
        Discard();
        SetSystemReason(reason, error);
        return 0;
    }
    Close();
    platform.finished = true;
    BOOL moved = FALSE;
    if (platform.targetExisted) {
        moved = ReplaceFileW(platform.target.c_str(), platform.temp.c_str(), nullptr,
                             REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr);
        // Gone since it was looked at: then there is nothing to keep.
        if (!moved && GetLastError() == ERROR_FILE_NOT_FOUND)
            platform.targetExisted = false;
        // The bytes are in place; a mark that does not take is not worth
        // failing the save for, as with ReplaceFileW's own merge errors.
        if (moved && platform.keptMarks != 0)
            SetFileAttributesW(platform.target.c_str(), platform.keptMarks | FILE_ATTRIBUTE_ARCHIVE);
    }
    if (!platform.targetExisted)
        moved = MoveFileExW(platform.temp.c_str(), platform.target.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!moved) {
        const DWORD error = GetLastError();
        DeleteFileW(platform.temp.c_str());
        SetSystemReason(reason, error);
        return 0;
    }
    return 1;
}

void TReplacementStream::Discard()
{
    if (!_platform || _platform->finished) {
        Close();
        return;
    }
    _platform->finished = true;
    // The mark set at creation removes the file with its last handle.
    Close();
}
