/*
 * Runs a program on Windows and returns its exit code and what it printed, and answers a few
 * questions about the platform. RunProcess turns UTF-8 arguments and environment entries into the
 * wide strings CreateProcessW takes and sends the child's output to files in the scratch
 * directory, which must exist. It waits without a time limit, closes its own handles and then
 * reads the files back. If a handle or the process cannot be created, the result comes back as
 * constructed.
 */
#include <windows.h>

#include <io.h>

#include <string>

#include "Process.h"
#include "TestSupport.h"

namespace {

std::wstring Wide(const std::string &utf8)
{
    // MultiByteToWideChar treats a length of zero as an error, so an empty string is answered
    // here.
    if (utf8.empty())
        return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), n);
    return wide;
}

// One argument quoted so that CommandLineToArgvW and the C runtime give it
// back unchanged: backslashes count only in front of a quote.
std::wstring Quote(const std::wstring &arg)
{
    // An empty argument has to be quoted, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return arg;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // A run of backslashes is held back until the next character is known. Before a quote it
        // is doubled and one more added, so one backslash and a quote become three backslashes and
        // a quote.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // Backslashes at the end stand before the closing quote and are doubled, or that quote would
    // be taken as text.
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

// Owns one handle and closes it when it goes out of scope. Copying is ruled out because two owners
// would close the same handle twice.
class THandle {
public:
    explicit THandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle(handle) {}
    ~THandle() { Close(); }
    void Close()
    {
        if (handle != INVALID_HANDLE_VALUE && handle != nullptr)
            CloseHandle(handle);
        // Makes a second Close, such as the destructor's after an explicit one, do nothing.
        handle = INVALID_HANDLE_VALUE;
    }
    THandle(const THandle &) = delete;
    THandle &operator=(const THandle &) = delete;
    HANDLE handle;
};

HANDLE InheritableFile(const std::wstring &name, DWORD access, DWORD disposition)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string ReadText(const std::string &path)
{
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// This process's environment block with the additions, as CreateProcessW
// takes it.
std::wstring Environment(const std::vector<std::string> &additions)
{
    std::wstring block;
    for (const std::string &e : additions)
        block.append(Wide(e)).push_back(L'\0');
    wchar_t *own = GetEnvironmentStringsW();
    for (const wchar_t *p = own; p && *p; p += wcslen(p) + 1) {
        // The search starts at 1 because Windows keeps entries whose names begin with an equals
        // sign. The name keeps its closing equals sign, so an addition for PATH does not replace
        // PATHEXT.
        const std::wstring entry(p), name = entry.substr(0, entry.find(L'=', 1) + 1);
        bool overridden = false;
        // Windows ignores case in variable names, so Path and PATH are one variable.
        for (const std::string &e : additions)
            overridden = overridden || _wcsnicmp(Wide(e).c_str(), name.c_str(), name.size()) == 0;
        if (!overridden)
            block.append(entry).push_back(L'\0');
    }
    FreeEnvironmentStringsW(own);
    // An empty string, a second zero after the last entry, ends the block.
    block.push_back(L'\0');
    return block;
}

} // namespace

TProcessResult RunProcess(const std::string &program, const std::vector<std::string> &args,
                          const std::string &scratch, const TProcessOptions &options)
{
    const std::string outFile = scratch + "/stdout", errFile = scratch + "/stderr";
    TProcessResult result;
    THandle in(InheritableFile(L"NUL", GENERIC_READ, OPEN_EXISTING));
    THandle out, err(InheritableFile(Wide(errFile), GENERIC_WRITE, CREATE_ALWAYS));
    if (options.failingStdout) {
        // A pipe nobody reads: every write to it fails.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE reader = nullptr, writer = nullptr;
        if (!CreatePipe(&reader, &writer, &inherit, 0))
            return result;
        // With the sole read end closed before the child starts, its writes have no receiver.
        CloseHandle(reader);
        out.handle = writer;
    } else {
        out.handle = InheritableFile(Wide(outFile), GENERIC_WRITE, CREATE_ALWAYS);
    }
    if (in.handle == INVALID_HANDLE_VALUE || out.handle == INVALID_HANDLE_VALUE || err.handle == INVALID_HANDLE_VALUE)
        return result;

    const std::wstring application = Wide(program);
    // Not const, because CreateProcessW may write into the command line buffer. The program's name
    // comes first, as the child expects in its argument zero.
    std::wstring commandLine = Quote(application);
    for (const std::string &a : args)
        commandLine += L" " + Quote(Wide(a));
    std::wstring environment = Environment(options.env);
    const std::wstring workDir = Wide(options.workDir);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.handle;
    startup.hStdOutput = out.handle;
    startup.hStdError = err.handle;
    PROCESS_INFORMATION process{};
    // Handle inheritance has to be on, or the three standard handles set above would mean nothing
    // in the child.
    if (!CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_UNICODE_ENVIRONMENT, environment.data(), workDir.empty() ? nullptr : workDir.c_str(),
                        &startup, &process))
        return result;
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    out.Close();
    err.Close();
    result.status = static_cast<int>(code);
    // With failingStdout the output went to the pipe and no file was made, so there is nothing to
    // read.
    result.out = options.failingStdout ? std::string() : ReadText(outFile);
    result.err = ReadText(errFile);
    return result;
}

// Counts handles of all kinds, not just files, so the number is of use only for comparing before
// and after. Gives -1 if Windows does not tell.
int OpenFileCount()
{
    DWORD count = 0;
    return GetProcessHandleCount(GetCurrentProcess(), &count) ? int(count) : -1;
}

int UncaughtExitStatus() { return -1; }

bool DescriptorIsOpen(int fd) { return _get_osfhandle(fd) != -1; }

bool SystemTextIsUtf16() { return true; }

bool PosixShellAvailable() { return false; }

bool RunningAsRoot() { return false; }

bool PathsHaveDrives() { return true; }
