// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "runtime/ProgramSupport.h"
#include "runtime/Path.h"
#include "runtime/posix/SystemName.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace cubestrip {

// Wraps process and machine queries in stateless functions; text crosses to the system one byte
// per character, so an argument's bytes survive into chdir, backslashes aside.
int ChangeWorkingDirectory(const TString &path)
{
    if (!IsUsableName(path, TPathStyle::Posix))
        return 0;
    return chdir(SystemName(path).c_str()) == 0 ? 1 : 0;
}

std::vector<TString> ProgramArguments(int argc, char **argv)
{
    std::vector<TString> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(StringFromBytes(argv[i]));
    return args;
}

// Wildcards stay as they are, since a POSIX shell expands them beforehand.
std::vector<TString> ExpandInputName(const TString &name) { return {name}; }

int ProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts only processors this process may use: bound to 2 of 8, it gets 2.
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    // hardware_concurrency may return 0 when unknown; the result stays at least 1.
    return std::max(1u, std::thread::hardware_concurrency());
}

int64_t PhysicalMemoryBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long size = sysconf(_SC_PAGESIZE);
    // Widened before multiplying, as 1048576 pages of 4096 bytes overflow a 32-bit long; a failed
    // sysconf (-1) gives 0.
    return pages > 0 && size > 0 ? int64_t(pages) * size : 0;
}

const char16_t *NativeLineEnd() { return u"\n"; }

} // namespace cubestrip
