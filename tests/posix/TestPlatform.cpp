#include "TestPlatform.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

bool HasPermissionBits() { return true; }

int FileModeBits(const std::string &path)
{
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0)
        return -1;
    return static_cast<int>(status.st_mode & 07777);
}

int SetCreationMask(int mask) { return static_cast<int>(umask(static_cast<mode_t>(mask))); }

TFileOwner OwnerOf(const std::string &path)
{
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0)
        return {};
    return {status.st_uid, status.st_gid};
}

TFileOwner ProcessOwner() { return {geteuid(), getegid()}; }

bool IsSuperUser() { return geteuid() == 0; }

TFileOwner UnprivilegedOwner()
{
    const passwd *entry = getpwnam("nobody");
    if (!entry || entry->pw_uid == 0)
        return {};
    return {entry->pw_uid, entry->pw_gid};
}

int SetOwner(const std::string &path, const TFileOwner &owner)
{
    return lchown(path.c_str(), static_cast<uid_t>(owner.user), static_cast<gid_t>(owner.group)) == 0 ? 1 : 0;
}

int MakeFifo(const std::string &path) { return mkfifo(path.c_str(), 0644) == 0 ? 1 : 0; }

int MakeNullDevice(const std::string &path)
{
    if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0 || chmod(path.c_str(), 0666) != 0)
        return 0;
    // A container may allow making the node but not opening it.
    const int fd = open(path.c_str(), O_WRONLY);
    if (fd == -1) {
        unlink(path.c_str());
        return 0;
    }
    close(fd);
    return 1;
}

int MakeSocketFile(const std::string &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return 0;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd == -1)
        return 0;
    const int bound = bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    close(fd);
    return bound == 0 ? 1 : 0;
}

void ReleaseFifoReader(const std::string &path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd != -1)
        close(fd);
}

namespace {

void SetFileSizeLimit(int64_t limit)
{
    if (limit < 0)
        return;
    rlimit bound{};
    getrlimit(RLIMIT_FSIZE, &bound);
    bound.rlim_cur = static_cast<rlim_t>(limit);
    setrlimit(RLIMIT_FSIZE, &bound);
}

// A child starts with the signals at their default actions and none blocked,
// whatever the test process did with them.
void ResetSignals()
{
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ})
        ::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

int DropPrivileges()
{
    if (geteuid() != 0)
        return 1;
    const TFileOwner nobody = UnprivilegedOwner();
    if (nobody.user < 0)
        return 0;
    return setgroups(0, nullptr) == 0 && setgid(static_cast<gid_t>(nobody.group)) == 0 &&
                   setuid(static_cast<uid_t>(nobody.user)) == 0
               ? 1
               : 0;
}

} // namespace

int RunInChild(const std::function<int()> &body, const TChildOptions &options)
{
    const pid_t pid = fork();
    if (pid == -1)
        return -1;
    if (pid == 0) {
        ResetSignals();
        if (options.unprivileged && !DropPrivileges())
            _exit(253);
        if (options.fileSizeLimit >= 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            SetFileSizeLimit(options.fileSizeLimit);
        }
        int result = 254;
        try {
            result = body();
        } catch (...) {
        }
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
    }
    return 0;
}

TProgram StartProgram(const std::string &program, const std::vector<std::string> &args, const std::string &folder,
                      const std::string &outFile, const std::string &errFile, const TProgramOptions &options)
{
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    TProgram started;
    const pid_t pid = fork();
    if (pid == -1)
        return started;
    if (pid == 0) {
        ResetSignals();
        SetFileSizeLimit(options.fileSizeLimit);
        if (options.addressSpaceLimit >= 0) {
            const rlimit limit{rlim_t(options.addressSpaceLimit), rlim_t(options.addressSpaceLimit)};
            setrlimit(RLIMIT_AS, &limit);
        }
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out == -1 || err == -1 || chdir(folder.c_str()) != 0)
            _exit(120);
        dup2(out, 1);
        dup2(err, 2);
        execv(program.c_str(), argv.data());
        _exit(121);
    }
    started.id = pid;
    return started;
}

int SendSignal(const TProgram &program, TSignal signal)
{
    if (program.id <= 0 || program.ended)
        return 0;
    return kill(static_cast<pid_t>(program.id), SignalNumber(signal)) == 0 ? 1 : 0;
}

bool CheckProgramEnd(TProgram &program, bool wait)
{
    if (program.ended || program.id <= 0)
        return program.ended;
    int raw = 0;
    const pid_t done = waitpid(static_cast<pid_t>(program.id), &raw, wait ? 0 : WNOHANG);
    if (done != static_cast<pid_t>(program.id))
        return false;
    program.ended = true;
    program.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    program.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
    return true;
}
