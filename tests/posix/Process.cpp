/*
 * Runs a program to its end and hands back its exit status and what it wrote, and answers a few
 * questions about the platform. Output goes through the files stdout and stderr in the scratch
 * folder, read back after the child is reaped, so no pipe can fill up and stall it. Runs that
 * share a scratch folder overwrite each other's files.
 */
#include "Process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "TestSupport.h"

extern char **environ;

namespace {

std::string ReadText(const std::string &path)
{
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Whether NAME=... is set anew among the additions.
bool Overridden(const std::string &entry, const std::vector<std::string> &additions)
{
    const std::string name = entry.substr(0, entry.find('=') + 1);
    for (const std::string &a : additions)
        if (a.compare(0, name.size(), name) == 0)
            return true;
    return false;
}

} // namespace

TProcessResult RunProcess(const std::string &program, const std::vector<std::string> &args,
                          const std::string &scratch, const TProcessOptions &options)
{
    const std::string outFile = scratch + "/stdout", errFile = scratch + "/stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Writes to /dev/full fail with ENOSPC, which gives the program a standard output that opens
    // but takes nothing.
    posix_spawn_file_actions_addopen(&actions, 1, options.failingStdout ? "/dev/full" : outFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!options.workDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.workDir.c_str());

    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envText = options.env;
    for (char **e = environ; *e; ++e)
        if (!Overridden(*e, options.env))
            envText.emplace_back(*e);
    // The pointers are taken once envText is complete, because a growing vector moves its strings
    // and would leave them dangling.
    std::vector<char *> envp;
    for (std::string &e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    TProcessResult result;
    pid_t pid = 0;
    const int started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // No child exists here, so there is nothing to wait for and the result keeps its initial
    // values.
    if (started != 0)
        return result;
    int raw = 0;
    while (waitpid(pid, &raw, 0) == -1 && errno == EINTR) {
    }
    // A child ended by a signal has no exit status and is given as -1.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = options.failingStdout ? std::string() : ReadText(outFile);
    result.err = ReadText(errFile);
    return result;
}

int OpenFileCount()
{
    int count = 0;
    // The iterator holds a descriptor on the folder while it runs, and that one is counted too.
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

int UncaughtExitStatus() { return 255; }

bool DescriptorIsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

bool SystemTextIsUtf16() { return false; }

bool PosixShellAvailable() { return true; }

bool RunningAsRoot() { return geteuid() == 0; }

bool PathsHaveDrives() { return false; }
