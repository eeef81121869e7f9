// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <windows.h>

#include <string>

#include "ProgramRunner.h"
#include "TestSupport.h"
#include "Wide.h"

// Windows has no fork, signals, pseudo-terminals to hand a child or
// resource limits: those runs say so, and their tests skip. A test never
// runs with privileges it would have to drop.

namespace {

// One argument quoted so that CommandLineToArgvW and the C runtime give it
// back unchanged: backslashes count only in front of a quote.
std::wstring Quote(const std::wstring &arg)
{
    // An empty argument must go on to the quoted form, because without the quotes it would vanish
    // from the command line instead of arriving as an empty string.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return arg;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // The backslashes are held back until the character after them is known. Before a quote
        // they are doubled and one more escapes the quote itself, so a\"b, with one backslash,
        // comes out with three. Before anything else they are copied as they were.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // A trailing run stands in front of the closing quote, so it is doubled as well: the one
    // backslash ending "my dir\" becomes two. Left single, it would escape the closing quote and
    // pull the next argument into this one.
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

// Owns one Win32 handle and closes it on scope exit. Copying is deleted because two owners would
// close the same handle twice.
class THandle {
  public:
    explicit THandle(HANDLE handle = INVALID_HANDLE_VALUE) : handle(handle) {}
    ~THandle() { Close(); }
    void Close()
    {
        // Both values count as no handle, since CreateFileW reports failure with
        // INVALID_HANDLE_VALUE while other calls use null.
        if (handle != INVALID_HANDLE_VALUE && handle != nullptr)
            CloseHandle(handle);
        // The reset makes a second Close, or the destructor after an explicit Close, do nothing.
        handle = INVALID_HANDLE_VALUE;
    }
    THandle(const THandle &) = delete;
    THandle &operator=(const THandle &) = delete;
    HANDLE handle;
};

HANDLE InheritableFile(const std::wstring &name, DWORD access, DWORD disposition)
{
    // The TRUE makes the handle inheritable; without it the child could not use it as a standard
    // stream.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Standard output for the program: the file, or a pipe nobody reads, so that
// every write to it fails.
HANDLE OutputFor(const std::string &path, bool failing)
{
    if (!failing)
        return InheritableFile(Wide(path), GENERIC_WRITE, CREATE_ALWAYS);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE reader = nullptr, writer = nullptr;
    if (!CreatePipe(&reader, &writer, &inherit, 0))
        return INVALID_HANDLE_VALUE;
    // The read end is inheritable too, so it has to be closed before CreateProcessW runs. A copy
    // inherited by the child would keep the pipe connected, and writes would succeed until its
    // buffer filled.
    CloseHandle(reader);
    return writer;
}

// This process's environment block with the additions, as CreateProcessW
// takes it.
std::wstring Environment(const std::vector<std::string> &additions)
{
    std::wstring block;
    // Additions go in first, and an inherited variable of the same name is left out below, so the
    // child sees the added value.
    for (const std::string &e : additions)
        block.append(Wide(e)).push_back(L'\0');
    wchar_t *own = GetEnvironmentStringsW();
    for (const wchar_t *p = own; p && *p; p += wcslen(p) + 1) {
        // The search for the equals sign starts at index 1 because Windows keeps per-drive
        // directories in entries such as =C:=C:\work, whose names begin with one. The name keeps
        // its trailing equals sign, so an addition PATHX=1 does not override PATH=.
        const std::wstring entry(p), name = entry.substr(0, entry.find(L'=', 1) + 1);
        bool overridden = false;
        // The comparison ignores case, as Windows does for variable names: path=x replaces Path=y.
        for (const std::string &e : additions)
            overridden = overridden || _wcsnicmp(Wide(e).c_str(), name.c_str(), name.size()) == 0;
        if (!overridden)
            block.append(entry).push_back(L'\0');
    }
    FreeEnvironmentStringsW(own);
    // The block ends with an empty string, that is, a second null after the last entry's own.
    block.push_back(L'\0');
    return block;
}

} // namespace

// The function is not called; -1 is returned at once.
int RunInChild(const std::function<int()> &, const TChildOptions &) { return -1; }

bool HasSignals() { return false; }

int SignalNumber(TSignal) { return 0; }

std::string ProgramRunUnsupported(const ProgramRun &how)
{
    // The first request that cannot be met gives the reason, and an empty string means the run is
    // possible. For the two limits a negative value means none was asked for, so a limit of 0 is
    // still refused.
    if (how.errorOnTerminal || how.outputOnTerminal)
        return "no pseudo-terminal for standard error or output on Windows";
    if (how.fileSizeLimit >= 0)
        return "no file-size limit for a Windows process";
    if (how.addressSpaceLimit >= 0)
        return "no address-space limit for a Windows process";
    if (how.noNewThreads)
        return "no process limit that refuses threads on Windows";
    return std::string();
}

// Every run is this process's own account.
std::string UnprivilegedCannotReach(const std::string &) { return std::string(); }

TProgram StartProgram(const std::string &program, const std::vector<std::string> &args,
                      const std::string &outFile, const std::string &errFile, const ProgramRun &how)
{
    TProgram started;
    if (!ProgramRunUnsupported(how).empty())
        return started;
    THandle in(InheritableFile(L"NUL", GENERIC_READ, OPEN_EXISTING));
    THandle out(OutputFor(outFile, how.failingStdout));
    THandle err(InheritableFile(Wide(errFile), GENERIC_WRITE, CREATE_ALWAYS));
    // On an early return the THandle destructors close whichever of the three did open.
    if (in.handle == INVALID_HANDLE_VALUE || out.handle == INVALID_HANDLE_VALUE ||
        err.handle == INVALID_HANDLE_VALUE)
        return started;

    const std::wstring application = Wide(program);
    // The program's path goes in as the first argument, since the child takes argv[0] from the
    // command line and not from the application name.
    std::wstring commandLine = Quote(application);
    for (const std::string &a : args)
        commandLine += L" " + Quote(Wide(a));
    std::wstring environment = Environment(how.env);
    const std::wstring workDir = Wide(how.workingDirectory);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.handle;
    startup.hStdOutput = out.handle;
    startup.hStdError = err.handle;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, hence the mutable buffer. Inheritance must
    // be TRUE for the three standard handles to reach the child, and the Unicode flag is needed
    // because the environment block is wide.
    if (CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                       CREATE_UNICODE_ENVIRONMENT, environment.data(),
                       workDir.empty() ? nullptr : workDir.c_str(), &startup, &process)) {
        // The process handle stays open and travels in started.id; CheckProgramEnd closes it once
        // it has seen the end.
        CloseHandle(process.hThread);
        started.id = static_cast<int64_t>(reinterpret_cast<intptr_t>(process.hProcess));
    }
    return started;
}

int SendSignal(const TProgram &, TSignal) { return 0; }

bool CheckProgramEnd(TProgram &program, bool wait)
{
    // After the end the id still holds a closed handle, so ended is tested before the id is used
    // again. An id of 0 or less means nothing was started, and even a waiting call returns at
    // once.
    if (program.ended || program.id <= 0)
        return program.ended;
    HANDLE process = reinterpret_cast<HANDLE>(static_cast<intptr_t>(program.id));
    // A timeout of 0 only polls, so false then means the program is still running.
    if (WaitForSingleObject(process, wait ? INFINITE : 0) != WAIT_OBJECT_0)
        return false;
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    program.ended = true;
    // Codes above the int range turn negative: an access violation, 0xC0000005, is reported as
    // -1073741819.
    program.status = static_cast<int>(code);
    return true;
}

ProgramResult RunProgram(const std::string &program, const std::vector<std::string> &args,
                         const ProgramRun &how)
{
    TempDir scratch;
    const std::string outFile = scratch.File("stdout"), errFile = scratch.File("stderr");
    ProgramResult result;
    TProgram started = StartProgram(program, args, outFile, errFile, how);
    // The wait comes before the files are read, so the output is complete. A program that did not
    // start leaves the result as it was constructed.
    if (!CheckProgramEnd(started, true))
        return result;
    result.status = started.status;
    // With failingStdout the output went to a pipe and no file was created at outFile.
    if (!how.failingStdout)
        result.out = ReadFileText(outFile);
    result.err = ReadFileText(errFile);
    return result;
}

ProgramResult RunCommandLine(const std::string &commandLine)
{
    // The /d switch keeps AutoRun commands from the registry out of the run.
    return RunProgram("C:\\windows\\system32\\cmd.exe", {"/d", "/s", "/c", commandLine});
}

std::string ShellQuote(const std::string &text) { return "\"" + text + "\""; }

int UncaughtExitStatus() { return -1; }
