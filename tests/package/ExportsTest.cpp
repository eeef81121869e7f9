// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

// What the shared library exports: every name of the library's namespace in
// its dynamic symbol table is one the installed headers declare, and none of
// the library's insides (the libpng glue, the save's system calls, the
// readers' limits, the test hooks, the program's own services) leaks out.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "ProgramRunner.h"
#include "TestPlatform.h"
#include "TestSupport.h"

namespace {

std::string InstalledHeadersText()
{
    std::string text;
    std::stringstream list(CS_INSTALLED_HEADERS);
    for (std::string path; std::getline(list, path, ',');) {
        std::ifstream in(Utf8Path(path), std::ios::binary);
        EXPECT_TRUE(in) << path;
        text += std::string(std::istreambuf_iterator<char>(in), {}) + "\n";
    }
    return text;
}

// The first name after "cubestrip::" in each exported symbol: a function,
// a class (its members, vtable and typeinfo), or a variable.
std::set<std::string> ExportedNames()
{
    ProgramResult nm = RunCommandLine("nm -D --defined-only -C " + ShellQuote(CS_SHARED_LIBRARY));
    EXPECT_EQ(nm.status, 0) << nm.err;
    std::set<std::string> names;
    const std::regex name(R"((^|[^\w:])cubestrip::(\w+))");
    std::stringstream lines(nm.out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, name))
            names.insert(m[2]);
    }
    return names;
}

TEST(Exports, TheSharedLibraryExportsWhatTheInstalledHeadersDeclareAndNothingElse)
{
    if (std::string(CS_SHARED_LIBRARY).empty() || !PosixShellAvailable() ||
        RunCommandLine("command -v nm").status != 0)
        GTEST_SKIP() << "no shared library in this build, or no nm to read it";
    const std::set<std::string> exported = ExportedNames();
    // The whole interface is there: a class, a free function, a variable.
    for (const char *name :
         {"TPixmap", "LoadPixmap", "SaveStripPNG", "BytesPerPixelTable", "TReplacementStream"})
        EXPECT_EQ(exported.count(name), 1u) << name << " is not exported";

    const std::string headers = InstalledHeadersText();
    for (const std::string &name : exported)
        EXPECT_TRUE(std::regex_search(headers, std::regex("\\b" + name + "\\b")))
            << name << " is exported but no installed header declares it";
    for (const char *inside :
         {"RunPNGStep", "currentPNGStream", "InstallSaveCalls", "SetPixmapBlockObserver", "RecordSaveFailure",
          "MultiplyCount", "HasAlpha", "PlatformOpenFile", "InstallFatalSignalHandler", "AdviseLargeBlock",
          "ProgramArguments", "ChangeWorkingDirectory"}) {
        EXPECT_EQ(exported.count(inside), 0u) << inside << " is exported";
        EXPECT_FALSE(std::regex_search(headers, std::regex(std::string("\\b") + inside + "\\b")))
            << inside << " is in an installed header";
    }
}

} // namespace
