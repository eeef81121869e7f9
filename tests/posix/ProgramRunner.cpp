// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "ProgramRunner.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "TestPlatform.h"
#include "TestSupport.h"

// Runs programs and test bodies in forked children and reports how they ended. StartProgram and
// RunProgram both open the output files and hand them to Spawn, which builds the argument and
// environment arrays, forks, applies the limits in the child and calls execve. StartProgram
// returns at once and leaves the collecting to CheckProgramEnd, while RunProgram drains a terminal
// if one is used, waits for the end and reads the output files back. RunInChild forks without exec
// and passes the body's result through the exit status.
extern char **environ;

namespace {

// Closes the descriptor when it goes.
struct TDescriptor {
    int fd = -1;
    explicit TDescriptor(int fd = -1) : fd(fd) {}
    ~TDescriptor() { Close(); }
    void Close()
    {
        if (fd != -1)
            close(fd);
        fd = -1;
    }
    // A copy would close the same number twice, the second time perhaps hitting a descriptor
    // opened since.
    TDescriptor(const TDescriptor &) = delete;
    TDescriptor &operator=(const TDescriptor &) = delete;
};

// A child starts with the signals at their default actions and none blocked,
// whatever the test process did with them (an ignored signal stays ignored
// across exec), and dumps no core when one ends it.
void ResetSignals()
{
    for (int signal = 1; signal < NSIG; ++signal)
        if (signal != SIGKILL && signal != SIGSTOP)
            ::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    // The blocked mask survives both fork and exec, so it has to be emptied here.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
}

// Sets the soft limit and keeps the hard one. A negative limit means none is asked for, while 0 is
// a real limit.
void SetLimit(int resource, int64_t limit)
{
    if (limit < 0)
        return;
    rlimit bound{};
    getrlimit(resource, &bound);
    bound.rlim_cur = static_cast<rlim_t>(limit);
    setrlimit(resource, &bound);
}

// In a child: 1 when it now runs as owner (or needs no change), 0 if not.
// Only calls that are safe after fork.
int BecomeOwner(const TFileOwner &owner)
{
    // Only the superuser may change accounts freely, so any other caller counts as unprivileged
    // already.
    if (geteuid() != 0)
        return 1;
    if (owner.user < 0)
        return 0;
    // The order matters: setgroups and setgid need the rights that setuid gives up for good.
    return setgroups(0, nullptr) == 0 && setgid(static_cast<gid_t>(owner.group)) == 0 &&
                   setuid(static_cast<uid_t>(owner.user)) == 0
               ? 1
               : 0;
}

// Whether NAME=... is set anew among the additions.
bool Overridden(const std::string &entry, const std::vector<std::string> &additions)
{
    // The name keeps its '=', so an addition PATH=/x replaces PATH=/bin but leaves PATHEXT=1
    // alone.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    for (const std::string &a : additions)
        if (a.compare(0, name.size(), name) == 0)
            return true;
    return false;
}

// Starts program with its standard output and error on the descriptors;
// the process id, or -1.
pid_t Spawn(const std::string &program, const std::vector<std::string> &args, const ProgramRun &how, int out,
            int err)
{
    // Everything the child needs is made before the fork.
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envText = how.env;
    for (char **e = environ; *e; ++e)
        if (!Overridden(*e, how.env))
            envText.emplace_back(*e);
    std::vector<char *> envp;
    // Pointers are taken only once envText is complete, because a growing vector moves its strings
    // and would leave earlier pointers dangling.
    for (std::string &e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // Looked up before the fork, since getpwnam may allocate or take locks, which the child must
    // not do.
    const TFileOwner owner = how.unprivileged ? UnprivilegedOwner() : TFileOwner{};
    TDescriptor in(open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (in.fd == -1)
        return -1;

    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    ResetSignals();
    // SIGXFSZ has its default action here, so a program that writes past the limit is ended by it
    // unless it handles the signal.
    SetLimit(RLIMIT_FSIZE, how.fileSizeLimit);
    if (how.addressSpaceLimit >= 0) {
        // Soft and hard limit are both set, so an unprivileged program cannot raise its bound
        // again.
        const rlimit limit{rlim_t(how.addressSpaceLimit), rlim_t(how.addressSpaceLimit)};
        setrlimit(RLIMIT_AS, &limit);
    }
    // A relative program path is looked up from the new directory, because execve runs after this
    // change.
    if (!how.workingDirectory.empty() && chdir(how.workingDirectory.c_str()) != 0)
        _exit(120);
    // The copies dup2 makes stay open across execve, while the originals, opened with O_CLOEXEC,
    // vanish.
    if (dup2(in.fd, 0) == -1 || dup2(out, 1) == -1 || dup2(err, 2) == -1)
        _exit(120);
    if (how.unprivileged && !BecomeOwner(owner))
        _exit(122);
    // Set after the account change, since the superuser is exempt. execve still works under a
    // limit of 0 because it makes no new process.
    if (how.noNewThreads)
        SetLimit(RLIMIT_NPROC, 0);
    execve(program.c_str(), argv.data(), envp.data());
    // Reached only when execve failed. _exit skips the exit handlers and the unwritten stdio
    // buffers copied from the test process.
    _exit(121);
}

// The mode lets only the owner in, yet an unprivileged child can still write, because it inherits
// the open descriptor and needs no path.
int OpenOutput(const std::string &path)
{
    return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

// A pseudo-terminal that passes bytes through unchanged (no CR added before
// LF), so the test sees exactly what the program wrote.
struct TTerminal {
    TDescriptor master;
    TDescriptor slave;

    bool Open()
    {
        master.fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master.fd == -1 || grantpt(master.fd) != 0 || unlockpt(master.fd) != 0)
            return false;
        const char *name = ptsname(master.fd);
        slave.fd = name ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
        if (slave.fd == -1)
            return false;
        termios modes;
        if (tcgetattr(slave.fd, &modes) != 0)
            return false;
        // Done before the child starts, so that its first byte already passes unchanged.
        cfmakeraw(&modes);
        return tcsetattr(slave.fd, TCSANOW, &modes) == 0;
    }

    // Everything written until the last writer closed its side; seen is
    // told the text so far after each piece.
    std::string Drain(const std::function<void(const std::string &)> &seen = {})
    {
        std::string text;
        char buffer[4096];
        for (;;) {
            ssize_t n = read(master.fd, buffer, sizeof buffer);
            if (n > 0) {
                text.append(buffer, size_t(n));
                // A piece may end anywhere, even inside a word, so seen gets the whole text and
                // not just the new part.
                if (seen)
                    seen(text);
            } else if (n == -1 && errno == EINTR)
                continue;
            else
                break; // EIO once no one holds the other side
        }
        return text;
    }
};

} // namespace

// Returns the low byte of the body's result, or -1 when the fork or the wait fails or a signal
// ended the child. The body works on a copy of the test's memory, so what it changes there never
// reaches the parent.
int RunInChild(const std::function<int()> &body, const TChildOptions &options)
{
    const TFileOwner owner = options.unprivileged ? UnprivilegedOwner() : TFileOwner{};
    const pid_t pid = fork();
    if (pid == -1)
        return -1;
    if (pid == 0) {
        ResetSignals();
        if (options.unprivileged && !BecomeOwner(owner))
            _exit(253);
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG, which the body can
        // examine, instead of ending the child. This has to follow ResetSignals, which would undo
        // it.
        if (options.fileSizeLimit >= 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            SetLimit(RLIMIT_FSIZE, options.fileSizeLimit);
        }
        if (options.noNewThreads)
            SetLimit(RLIMIT_NPROC, 0);
        // Stays 254 if the body throws, as the exception must not travel on into the child's copy
        // of the test framework.
        int result = 254;
        try {
            result = body();
        } catch (...) {
        }
        // Only eight bits reach the parent: 256 arrives as 0 and -1 as 255.
        _exit(result & 255);
    }
    int raw = 0;
    if (waitpid(pid, &raw, 0) != pid || !WIFEXITED(raw))
        return -1;
    return WEXITSTATUS(raw);
}

bool HasSignals() { return true; }

int SignalNumber(TSignal signal)
{
    switch (signal) {
    case TSignal::Interrupt: return SIGINT;
    case TSignal::Terminate: return SIGTERM;
    case TSignal::Hangup: return SIGHUP;
    case TSignal::FileSizeLimit: return SIGXFSZ;
    case TSignal::Quit: return SIGQUIT;
    case TSignal::User1: return SIGUSR1;
    case TSignal::User2: return SIGUSR2;
    case TSignal::Alarm: return SIGALRM;
    case TSignal::VirtualAlarm: return SIGVTALRM;
    case TSignal::Profile: return SIGPROF;
    case TSignal::BrokenPipe: return SIGPIPE;
    }
    return 0;
}

// Gives the reason a run cannot be made on this machine, or an empty text. The runners here do not
// ask it themselves, so a test has to ask first.
std::string ProgramRunUnsupported(const ProgramRun &how)
{
    if (how.unprivileged && IsSuperUser() && UnprivilegedOwner().user < 0)
        return "no unprivileged account to run as";
    if (how.noNewThreads && IsSuperUser() && !how.unprivileged)
        return "the superuser is exempt from the process limit";
    return std::string();
}

std::string UnprivilegedCannotReach(const std::string &path)
{
    if (!IsSuperUser())
        return std::string();
    if (UnprivilegedOwner().user < 0)
        return "no unprivileged account to run as";
    TChildOptions asOther;
    asOther.unprivileged = true;
    // Access checked as the superuser would prove nothing, so a child tries it from the other
    // account. Any result but 0 counts as unreachable, including 253 when the account could not be
    // changed.
    const int reached = RunInChild([&] { return access(path.c_str(), F_OK) == 0 ? 0 : 1; }, asOther);
    if (reached == 0)
        return std::string();
    return "the unprivileged account cannot reach " + path + " (a folder on the way is closed to it)";
}

TProgram StartProgram(const std::string &program, const std::vector<std::string> &args,
                      const std::string &outFile, const std::string &errFile, const ProgramRun &how)
{
    TProgram started;
    TDescriptor out(how.failingStdout ? open("/dev/full", O_WRONLY | O_CLOEXEC) : OpenOutput(outFile));
    TDescriptor err(OpenOutput(errFile));
    // A terminal must be drained while the program runs, which a call that returns at once cannot
    // do.
    if (out.fd == -1 || err.fd == -1 || how.errorOnTerminal || how.outputOnTerminal)
        return started;
    started.id = Spawn(program, args, how, out.fd, err.fd);
    return started;
}

int SendSignal(const TProgram &program, TSignal signal)
{
    // The id of an ended program has been given back and may belong to another process by now, and
    // kill takes 0 or a negative id for a whole group.
    if (program.id <= 0 || program.ended)
        return 0;
    return kill(static_cast<pid_t>(program.id), SignalNumber(signal)) == 0 ? 1 : 0;
}

// Collects the end once and remembers it, because a second waitpid would no longer find the child.
// Without wait, a program still running makes waitpid return 0, which gives false here.
bool CheckProgramEnd(TProgram &program, bool wait)
{
    if (program.ended || program.id <= 0)
        return program.ended;
    int raw = 0;
    pid_t done;
    while ((done = waitpid(static_cast<pid_t>(program.id), &raw, wait ? 0 : WNOHANG)) == -1 &&
           errno == EINTR) {
    }
    if (done != static_cast<pid_t>(program.id))
        return false;
    program.ended = true;
    // An exit with 3 gives status 3 and signal 0; an end by SIGTERM gives status -1 and signal 15.
    program.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    program.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
    return true;
}

ProgramResult RunProgram(const std::string &program, const std::vector<std::string> &args,
                         const ProgramRun &how)
{
    TempDir scratch;
    const std::string outFile = scratch.File("stdout"), errFile = scratch.File("stderr");
    ProgramResult result;
    TDescriptor out(how.failingStdout ? open("/dev/full", O_WRONLY | O_CLOEXEC) : OpenOutput(outFile));
    TDescriptor errToFile(OpenOutput(errFile));
    TTerminal terminal;
    const bool onTerminal = how.errorOnTerminal || how.outputOnTerminal;
    if (out.fd == -1 || errToFile.fd == -1 || (onTerminal && !terminal.Open()) ||
        (how.errorOnTerminal && how.outputOnTerminal))
        return result;

    TProgram started;
    started.id = Spawn(program, args, how, how.outputOnTerminal ? terminal.slave.fd : out.fd,
                       how.errorOnTerminal ? terminal.slave.fd : errToFile.fd);
    out.Close();
    errToFile.Close();
    if (onTerminal) {
        // While this process held its own copy of this side, the master would never report the end
        // and Drain would wait forever.
        terminal.slave.Close();
        // Turns true only after a signal was delivered, so the first '%' sends one and a failed
        // attempt is repeated at the next piece.
        bool sent = false;
        (how.errorOnTerminal ? result.err : result.out) = terminal.Drain([&](const std::string &text) {
            if (how.signalOnProgress && !sent && text.find('%') != std::string::npos)
                sent = SendSignal(started, how.progressSignal) == 1;
        });
    }
    // Waiting comes after draining, since a program blocked on a full terminal would never end.
    CheckProgramEnd(started, true);
    result.status = started.status;
    result.signal = started.signal;
    if (!how.failingStdout && !how.outputOnTerminal)
        result.out = ReadFileText(outFile);
    if (!how.errorOnTerminal)
        result.err = ReadFileText(errFile);
    return result;
}

ProgramResult RunCommandLine(const std::string &commandLine)
{
    return RunProgram("/bin/sh", {"-c", commandLine});
}

// Inside single quotes the shell takes everything literally except the quote itself, so each one
// closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string &text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

int UncaughtExitStatus() { return 255; }
