// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "runtime/posix/FatalSignals.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string_view>
#include <vector>

#include "runtime/Platform.h"

namespace cubestrip {

namespace {

// Every signal whose default action ends the process (signal(7): "Term" and
// "Core"), but SIGKILL, which cannot be caught. Those a system lacks are
// left out.
const std::vector<int> &EndingSignals()
{
    static const std::vector<int> signals = [] {
        std::vector<int> list = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP,  SIGABRT, SIGBUS,
                                 SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE,  SIGALRM, SIGTERM,
                                 SIGXCPU, SIGXFSZ, SIGSYS,  SIGPROF, SIGVTALRM};
#ifdef SIGSTKFLT
        list.push_back(SIGSTKFLT);
#endif
#ifdef SIGIO
        list.push_back(SIGIO);
#endif
#if defined(SIGPOLL) && (!defined(SIGIO) || SIGPOLL != SIGIO)
        list.push_back(SIGPOLL);
#endif
#ifdef SIGPWR
        list.push_back(SIGPWR);
#endif
#ifdef SIGEMT
        list.push_back(SIGEMT);
#endif
#ifdef SIGLOST
        list.push_back(SIGLOST);
#endif
#ifdef SIGRTMIN
        // Real-time signals end a process too, unless handled.
        for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
            list.push_back(s);
#endif
        return list;
    }();
    return signals;
}

const sigset_t &EndingSignalSet()
{
    static const sigset_t set = [] {
        sigset_t s;
        sigemptyset(&s);
        for (int signal : EndingSignals())
            sigaddset(&s, signal);
        return s;
    }();
    return set;
}

// The files to remove, each a name in an open folder. The handler only
// reads the list and calls unlinkat, both safe inside a signal handler. The
// folder is stored before the name is published and read after it.
constexpr int kSlots = 32;
struct TRemoval {
    std::atomic<int> folder{-1};
    std::atomic<char *> name{nullptr};
};
TRemoval removals[kSlots];
static_assert(std::atomic<char *>::is_always_lock_free, "the signal handler reads the list without locks");

// While signals are held (TFatalSignalBlock), the signal that arrived, to be
// acted on when it ends.
std::atomic<int> holders{0};
std::atomic<int> heldSignal{0};

// Signals the faulting instruction raises again if the handler returns, and
// abort()'s: never held.
bool IsHoldable(int signal)
{
    return signal != SIGSEGV && signal != SIGBUS && signal != SIGILL && signal != SIGFPE &&
           signal != SIGTRAP && signal != SIGSYS && signal != SIGABRT;
}

// The text to write, in two fixed buffers: the one not published is filled,
// then published, so the handler never sees a buffer being written and
// nothing is allocated or freed under it.
struct TSignalText {
    int fd = -1;
    size_t size = 0;
    char bytes[256];
};
TSignalText texts[2];
std::atomic<int> publishedText{-1}; // the buffer the handler writes, -1 none
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the text without locks");

void WriteAll(int fd, const char *bytes, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
}

void OnEndingSignal(int signal)
{
    const int savedErrno = errno;
    if (holders.load() > 0 && IsHoldable(signal)) {
        int none = 0;
        heldSignal.compare_exchange_strong(none, signal);
        errno = savedErrno;
        return;
    }
    for (TRemoval &removal : removals) {
        char *name = removal.name.load();
        if (name)
            unlinkat(removal.folder.load(), name, 0);
    }
    const int shown = publishedText.load();
    if (shown >= 0)
        WriteAll(texts[shown].fd, texts[shown].bytes, texts[shown].size);
    // Then what the signal does by default: blocked while the handler runs,
    // it ends the process as soon as the handler returns. A fault (SIGSEGV
    // and the like) that is not raised again ends it when the faulting
    // instruction runs again.
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
    raise(signal);
    errno = savedErrno;
}

} // namespace

void InstallFatalSignalHandler()
{
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    action.sa_mask = EndingSignalSet();
    action.sa_flags = SA_RESTART;
    for (int signal : EndingSignals()) {
        struct sigaction current {};
        // A signal the process ignores (nohup, a background job) or handles
        // itself does not end it: nothing to clean up then.
        if (sigaction(signal, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
            current.sa_handler == SIG_DFL)
            sigaction(signal, &action, nullptr);
    }
}

int ListForRemovalOnSignal(int folder, const std::string &name)
{
    // Taken by a mark first, so that no other thread publishes a name in
    // the slot before its folder is stored.
    static char claimed[1] = ""; // the handler's unlinkat of "" removes nothing
    for (int i = 0; i < kSlots; ++i) {
        char *expected = nullptr;
        if (!removals[i].name.compare_exchange_strong(expected, claimed))
            continue;
        char *copy = strdup(name.c_str());
        if (!copy) {
            removals[i].name.store(nullptr);
            return -1;
        }
        removals[i].folder.store(folder);
        removals[i].name.store(copy);
        return i;
    }
    return -1;
}

void UnlistForRemovalOnSignal(int slot)
{
    if (slot >= 0 && slot < kSlots)
        free(removals[slot].name.exchange(nullptr));
}

TFatalSignalBlock::TFatalSignalBlock()
{
    pthread_sigmask(SIG_BLOCK, &EndingSignalSet(), &_saved);
    holders.fetch_add(1);
}

TFatalSignalBlock::~TFatalSignalBlock()
{
    // One that reached this thread is delivered as the mask goes back; one
    // another thread's handler kept is raised again here.
    const bool last = holders.fetch_sub(1) == 1;
    pthread_sigmask(SIG_SETMASK, &_saved, nullptr);
    if (last) {
        if (const int signal = heldSignal.exchange(0))
            raise(signal);
    }
}

int SetFatalSignalText(FILE *stream, std::string_view bytes)
{
    const int fd = stream ? fileno(stream) : -1;
    if (fd < 0 || bytes.empty() || bytes.size() > sizeof texts[0].bytes) {
        publishedText.store(-1);
        return bytes.empty() ? 1 : 0;
    }
    InstallFatalSignalHandler();
    TFatalSignalBlock block;
    const int next = publishedText.load() == 0 ? 1 : 0;
    texts[next].fd = fd;
    texts[next].size = bytes.size();
    memcpy(texts[next].bytes, bytes.data(), bytes.size());
    publishedText.store(next);
    return 1;
}

} // namespace cubestrip
