// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

// The real program saving where things can go wrong: interrupted in the
// middle of the encode, and asked to write its strip over its own input.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ConverterTestSupport.h"
#include "ProgramRunner.h"
#include "TestPlatform.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

const std::vector<uint8_t> kOldStrip = {'o', 'l', 'd', ' ', 's', 't', 'r', 'i', 'p'};

// Busy enough that zlib cannot make the encode short.
void Noise(int x, int y, uint8_t rgb[3])
{
    uint32_t h = uint32_t(x) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    rgb[0] = uint8_t(h);
    rgb[1] = uint8_t(h >> 8);
    rgb[2] = uint8_t(h >> 16);
}

class SavingEndToEnd : public testing::Test {
  protected:
    // Only the program: it runs as this account, which reaches a shared
    // build's libraries where they are, and the tests count the folder.
    void SetUp() override
    {
        _program = _home.File("cubestrip");
        fs::copy_file(Utf8Path(CS_PROGRAM), _program);
        fs::permissions(_program, fs::perms::owner_all);
    }

    std::string Home(const std::string &name) const { return _home.File(name); }

    TProgram Start(const std::vector<std::string> &args, ProgramRun how = {})
    {
        how.workingDirectory = _elsewhere.Path().string();
        return StartProgram(_program, args, _elsewhere.File("stdout"), _elsewhere.File("stderr"), how);
    }

    std::string Output() const { return ReadFileText(_elsewhere.File("stdout")); }

    std::set<std::string> HomeEntries() const
    {
        std::set<std::string> names;
        for (const fs::directory_entry &e : fs::directory_iterator(_home.Path()))
            names.insert(e.path().filename().string());
        return names;
    }

    bool TemporaryFileIsThere() const
    {
        for (const std::string &name : HomeEntries())
            if (name.starts_with(".cubestrip-"))
                return true;
        return false;
    }

    TempDir _home;
    TempDir _elsewhere;
    std::string _program;
};

struct SignalCase {
    const char *name;
    TSignal signal;
};

void PrintTo(const SignalCase &c, std::ostream *os) { *os << c.name; }

class Interrupted : public SavingEndToEnd, public testing::WithParamInterface<SignalCase> {};

TEST_P(Interrupted, MidEncodeKeepsTheOldStripAndLeavesNoTemporary)
{
    const SignalCase &c = GetParam();
    if (!HasSignals())
        GTEST_SKIP() << "no signals on this platform";
    // Edge 1024: the encode alone takes a good part of a second.
    WriteFileBytes(Home("sky.bmp"), Bmp24(3 * 1024, 4 * 1024, Noise));
    WriteFileBytes(Home("sky_strip.png"), kOldStrip);

    ProgramRun options;
    if (c.signal == TSignal::FileSizeLimit)
        options.fileSizeLimit = 64 * 1024; // the strip grows past it and the platform signals
    TProgram program = Start({"sky.bmp"}, options);
    ASSERT_GT(program.id, 0) << "the program did not start";
    if (c.signal != TSignal::FileSizeLimit) {
        // The temporary file appears when the encode begins; the signal goes
        // out as soon as it is seen.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!TemporaryFileIsThere() && !CheckProgramEnd(program, false) &&
               std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(program.ended) << "the program ended before the encode was seen: " << Output();
        ASSERT_TRUE(TemporaryFileIsThere());
        ASSERT_EQ(SendSignal(program, c.signal), 1);
    }
    CheckProgramEnd(program, true);

    EXPECT_EQ(program.signal, SignalNumber(c.signal)) << "status " << program.status;
    EXPECT_EQ(Output(), "Loading \"sky.bmp\"...\r\n");
    EXPECT_EQ(ReadFileBytes(Home("sky_strip.png")), kOldStrip);
    EXPECT_EQ(HomeEntries(), (std::set<std::string>{"cubestrip", "sky.bmp", "sky_strip.png"}));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, Interrupted,
    testing::Values(SignalCase{"Interrupt", TSignal::Interrupt}, SignalCase{"Terminate", TSignal::Terminate},
                    SignalCase{"Hangup", TSignal::Hangup},
                    SignalCase{"FileSizeLimit", TSignal::FileSizeLimit}, SignalCase{"Quit", TSignal::Quit},
                    SignalCase{"User1", TSignal::User1}, SignalCase{"User2", TSignal::User2},
                    SignalCase{"Alarm", TSignal::Alarm}, SignalCase{"VirtualAlarm", TSignal::VirtualAlarm},
                    SignalCase{"Profile", TSignal::Profile}, SignalCase{"BrokenPipe", TSignal::BrokenPipe}),
    [](const testing::TestParamInfo<SignalCase> &info) { return info.param.name; });

class InterruptedOnATerminal : public SavingEndToEnd, public testing::WithParamInterface<SignalCase> {};

// The progress line on the terminal is erased before the signal ends the
// run, so the shell's prompt starts a line of its own.
TEST_P(InterruptedOnATerminal, ErasesTheProgressLine)
{
    const SignalCase &c = GetParam();
    ProgramRun how;
    how.errorOnTerminal = true;
    if (c.signal == TSignal::FileSizeLimit) {
        how.fileSizeLimit = 64 * 1024; // in the middle of the write
    } else {
        how.signalOnProgress = true;
        how.progressSignal = c.signal;
    }
    how.workingDirectory = _elsewhere.Path().string();
    if (const std::string unsupported = ProgramRunUnsupported(how); !unsupported.empty())
        GTEST_SKIP() << unsupported;
    if (!HasSignals())
        GTEST_SKIP() << "no signals on this platform";
    // 37 MB as a BMP: the line shows while it loads.
    WriteFileBytes(Home("sky.bmp"), Bmp24(3 * 1024, 4 * 1024, Noise));

    const ProgramResult run = RunProgram(_program, {"sky.bmp"}, how);
    EXPECT_EQ(run.signal, SignalNumber(c.signal)) << "status " << run.status;
    EXPECT_EQ(run.out, "Loading \"sky.bmp\"...\r\n");
    // The erase covers the longest line shown, and nothing follows it.
    size_t longest = 0;
    for (size_t at = run.err.find("\rcubestrip: "); at != std::string::npos;
         at = run.err.find("\rcubestrip: ", at + 1))
        longest = std::max(longest, run.err.find('\r', at + 1) - at - 1);
    ASSERT_GT(longest, 0u) << "a progress line was shown: " << run.err;
    std::string erase(longest + 2, ' ');
    erase.front() = erase.back() = '\r';
    EXPECT_TRUE(run.err.ends_with(erase)) << run.err;
    EXPECT_EQ(HomeEntries(), (std::set<std::string>{"cubestrip", "sky.bmp"}));
}

INSTANTIATE_TEST_SUITE_P(
    Signals, InterruptedOnATerminal,
    testing::Values(SignalCase{"Interrupt", TSignal::Interrupt}, SignalCase{"Terminate", TSignal::Terminate},
                    SignalCase{"FileSizeLimit", TSignal::FileSizeLimit}, SignalCase{"Quit", TSignal::Quit},
                    SignalCase{"User1", TSignal::User1}, SignalCase{"Alarm", TSignal::Alarm},
                    SignalCase{"BrokenPipe", TSignal::BrokenPipe}),
    [](const testing::TestParamInfo<SignalCase> &info) { return info.param.name; });

// A link to /dev/stdout while standard output is a pipe: the kernel opens
// the pipe, and the strip goes down it after the loading line.
TEST_F(SavingEndToEnd, ALinkToStandardOutputSendsTheStripDownThePipe)
{
    if (!PosixShellAvailable())
        GTEST_SKIP() << "needs a POSIX shell to make the pipe";
    const std::vector<uint8_t> cross = Bmp24(48, 64, Noise);
    WriteFileBytes(Home("sky.bmp"), cross);
    WriteFileBytes(Home("plain.bmp"), cross);
    std::error_code error;
    fs::create_symlink("/dev/stdout", Home("sky_strip.png"), error);
    if (error || !fs::exists("/dev/stdout"))
        GTEST_SKIP() << "no /dev/stdout to link to here";

    const ProgramResult plain = RunProgram(_program, {"plain.bmp"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const ProgramResult piped =
        RunCommandLine("{ " + ShellQuote(_program) + " sky.bmp; echo \"status $?\" >&2; } | cat");
    EXPECT_EQ(piped.err, "status 0\n");
    EXPECT_EQ(piped.out, "Loading \"sky.bmp\"...\r\n" + ReadFileText(Home("plain_strip.png")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Home("sky_strip.png"))));
    EXPECT_EQ(HomeEntries(), (std::set<std::string>{"cubestrip", "plain.bmp", "plain_strip.png", "sky.bmp",
                                                    "sky_strip.png"}));
}

// Where no thread can be started (`ulimit -u`, a cgroup's pids.max), the
// strip is built on the one thread, the same file byte for byte.
TEST_F(SavingEndToEnd, WithoutASecondThreadTheSameStripIsMade)
{
    ProgramRun how;
    how.noNewThreads = true;
    how.unprivileged = IsSuperUser();
    // LeakSanitizer's check at exit needs a thread of its own.
    if (CS_SANITIZED)
        how.env.push_back("ASAN_OPTIONS=detect_leaks=0");
    if (const std::string why = ProgramRunUnsupported(how); !why.empty())
        GTEST_SKIP() << why;
    if (const std::string why = UnprivilegedCannotReach(_home.Path().string()); !why.empty())
        GTEST_SKIP() << why;
    // The account without privileges writes the strip and the two outputs.
    fs::permissions(_home.Path(), fs::perms::all);
    fs::permissions(_elsewhere.Path(), fs::perms::all);
    fs::permissions(_program, fs::perms(0755));
    const std::vector<uint8_t> cross = Bmp24(3 * 64, 4 * 64, Noise);
    WriteFileBytes(Home("sky.bmp"), cross);
    WriteFileBytes(Home("plain.bmp"), cross);
    const ProgramResult plain = RunProgram(_program, {"plain.bmp"});
    ASSERT_EQ(plain.status, 0) << plain.err;

    TProgram program = Start({"sky.bmp"}, how);
    ASSERT_GT(program.id, 0) << "the program did not start";
    CheckProgramEnd(program, true);
    EXPECT_EQ(program.status, 0) << ReadFileText(_elsewhere.File("stderr"));
    EXPECT_EQ(Output(), "Loading \"sky.bmp\"...\r\n");
    EXPECT_EQ(ReadFileText(_elsewhere.File("stderr")), "");
    EXPECT_EQ(ReadFileBytes(Home("sky_strip.png")), ReadFileBytes(Home("plain_strip.png")));
}

struct SameFileCase {
    const char *name;
    bool hardLink;      // else a symbolic link
    const char *prefix; // before the input's name: "file::" names the same file
};

void PrintTo(const SameFileCase &c, std::ostream *os) { *os << c.name; }

class OverItsInput : public SavingEndToEnd, public testing::WithParamInterface<SameFileCase> {};

// sky names the file sky_strip.png, so the strip of sky would overwrite sky.
TEST_P(OverItsInput, TheSaveIsRefusedAndTheInputKept)
{
    const SameFileCase &c = GetParam();
    const std::vector<uint8_t> cross = Bmp24(12, 16, Noise);
    WriteFileBytes(Home("sky_strip.png"), cross);
    std::error_code error;
    if (c.hardLink)
        fs::create_hard_link(Home("sky_strip.png"), Home("sky"), error);
    else
        fs::create_symlink("sky_strip.png", Home("sky"), error);
    if (error)
        GTEST_SKIP() << "cannot make the link here: " << error.message();

    const std::string prefix = c.prefix;
    TProgram program = Start({prefix + "sky"});
    if (program.id <= 0)
        GTEST_SKIP() << "cannot start programs here";
    CheckProgramEnd(program, true);

    EXPECT_EQ(program.status, 1);
    EXPECT_EQ(Output(),
              "Loading \"" + prefix + "sky\"...\r\nFailed to save file \"" + prefix + "sky_strip.png\".\r\n");
    EXPECT_EQ(ReadFileBytes(Home("sky_strip.png")), cross);
    EXPECT_EQ(HomeEntries(), (std::set<std::string>{"cubestrip", "sky", "sky_strip.png"}));
}

INSTANTIATE_TEST_SUITE_P(Links, OverItsInput,
                         testing::Values(SameFileCase{"SymbolicLink", false, ""},
                                         SameFileCase{"HardLink", true, ""},
                                         SameFileCase{"SymbolicLinkNamedByFileProtocol", false, "file::"}),
                         [](const testing::TestParamInfo<SameFileCase> &info) { return info.param.name; });

} // namespace
