#include <windows.h>

#include "TestPlatform.h"

// Windows has no POSIX permission bits, owners as numbers, FIFOs in the file
// system, device nodes, Unix-domain socket files, fork or signals: each call
// says so, and the tests that need them skip.

bool HasPermissionBits() { return false; }

int FileModeBits(const std::string &) { return -1; }

int SetCreationMask(int) { return -1; }

TFileOwner OwnerOf(const std::string &) { return {}; }

TFileOwner ProcessOwner() { return {}; }

bool IsSuperUser() { return false; }

TFileOwner UnprivilegedOwner() { return {}; }

int SetOwner(const std::string &, const TFileOwner &) { return 0; }

int MakeFifo(const std::string &) { return 0; }

int MakeNullDevice(const std::string &) { return 0; }

int MakeSocketFile(const std::string &) { return 0; }

void ReleaseFifoReader(const std::string &) {}

int RunInChild(const std::function<int()> &, const TChildOptions &) { return -1; }

bool HasSignals() { return false; }

int SignalNumber(TSignal) { return 0; }

namespace {

std::wstring Wide(const std::string &utf8)
{
    if (utf8.empty())
        return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), n);
    return wide;
}

HANDLE InheritableOutput(const std::string &path)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Quoted so that the program's command-line parser gives the text back.
std::wstring Quote(const std::wstring &arg)
{
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

} // namespace

// A file-size limit cannot be set on a Windows process: such a start fails.
TProgram StartProgram(const std::string &program, const std::vector<std::string> &args, const std::string &folder,
                      const std::string &outFile, const std::string &errFile, const TProgramOptions &options)
{
    TProgram started;
    if (options.fileSizeLimit >= 0 || options.addressSpaceLimit >= 0)
        return started;
    HANDLE out = InheritableOutput(outFile), err = InheritableOutput(errFile);
    if (out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE) {
        const std::wstring application = Wide(program), workDir = Wide(folder);
        std::wstring commandLine = Quote(application);
        for (const std::string &a : args)
            commandLine += L" " + Quote(Wide(a));
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = out;
        startup.hStdError = err;
        PROCESS_INFORMATION process{};
        if (CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                           workDir.empty() ? nullptr : workDir.c_str(), &startup, &process)) {
            CloseHandle(process.hThread);
            started.id = static_cast<int64_t>(reinterpret_cast<intptr_t>(process.hProcess));
        }
    }
    if (out != INVALID_HANDLE_VALUE)
        CloseHandle(out);
    if (err != INVALID_HANDLE_VALUE)
        CloseHandle(err);
    return started;
}

int SendSignal(const TProgram &, TSignal) { return 0; }

bool CheckProgramEnd(TProgram &program, bool wait)
{
    if (program.ended || program.id <= 0)
        return program.ended;
    HANDLE process = reinterpret_cast<HANDLE>(static_cast<intptr_t>(program.id));
    if (WaitForSingleObject(process, wait ? INFINITE : 0) != WAIT_OBJECT_0)
        return false;
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    program.ended = true;
    program.status = static_cast<int>(code);
    return true;
}
