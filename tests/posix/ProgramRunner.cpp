#include "ProgramRunner.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "TestSupport.h"

namespace {

// nobody:nogroup on Debian.
constexpr uid_t kUnprivilegedUser = 65534;
constexpr gid_t kUnprivilegedGroup = 65534;

// In the child: output in place, privileges dropped, then the program. Only
// calls that are safe after fork.
[[noreturn]] void StartChild(const std::string &program, const std::vector<std::string> &args,
                             const ProgramRun &how, int out, int err)
{
    if (!how.workingDirectory.empty() && chdir(how.workingDirectory.c_str()) != 0)
        _exit(120);
    dup2(out, 1);
    dup2(err, 2);
    if (how.unprivileged && geteuid() == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(kUnprivilegedGroup) != 0 || setuid(kUnprivilegedUser) != 0)
            _exit(122);
    }
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(121);
}

int WaitForExit(pid_t pid)
{
    int raw = 0;
    while (waitpid(pid, &raw, 0) == -1)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string FileText(const std::string &path)
{
    auto bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// A pseudo-terminal that passes bytes through unchanged (no CR added before
// LF), so the test sees exactly what the program wrote.
struct Terminal {
    int master = -1;
    int slave = -1;

    bool Open()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master == -1 || grantpt(master) != 0 || unlockpt(master) != 0)
            return false;
        const char *name = ptsname(master);
        slave = name ? open(name, O_RDWR | O_NOCTTY) : -1;
        if (slave == -1)
            return false;
        termios modes;
        if (tcgetattr(slave, &modes) != 0)
            return false;
        cfmakeraw(&modes);
        return tcsetattr(slave, TCSANOW, &modes) == 0;
    }

    // Everything written until the last writer closed its side.
    std::string Drain()
    {
        std::string text;
        char buffer[4096];
        for (;;) {
            ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0)
                text.append(buffer, size_t(n));
            else if (n == -1 && errno == EINTR)
                continue;
            else
                break; // EIO once no one holds the other side
        }
        return text;
    }

    ~Terminal()
    {
        if (slave != -1)
            close(slave);
        if (master != -1)
            close(master);
    }
};

} // namespace

std::string ProgramRunUnsupported(const ProgramRun &)
{
    return std::string();
}

ProgramResult RunProgram(const std::string &program, const std::vector<std::string> &args, const ProgramRun &how)
{
    TempDir scratch;
    const std::string outFile = scratch.File("stdout"), errFile = scratch.File("stderr");
    const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int errToFile = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Terminal terminal;
    ProgramResult result;
    if (out == -1 || errToFile == -1 || (how.errorOnTerminal && !terminal.Open()))
        return result;
    const int err = how.errorOnTerminal ? terminal.slave : errToFile;

    const pid_t pid = fork();
    if (pid == 0)
        StartChild(program, args, how, out, err);
    close(out);
    close(errToFile);
    if (how.errorOnTerminal) {
        close(terminal.slave);
        terminal.slave = -1;
        result.err = terminal.Drain();
    }
    result.status = pid == -1 ? -1 : WaitForExit(pid);
    result.out = FileText(outFile);
    if (!how.errorOnTerminal)
        result.err = FileText(errFile);
    return result;
}

ProgramResult RunCommandLine(const std::string &commandLine)
{
    return RunProgram("/bin/sh", {"-c", commandLine}, ProgramRun());
}

std::string ShellQuote(const std::string &text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
