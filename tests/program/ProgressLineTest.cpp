// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "ProgramRunner.h"
#include "program/ProgressLine.h"
#include "runtime/Progress.h"

using namespace cubestrip;

namespace {

// A progress line on a temporary C stream, with a clock the test moves.
class ProgressLineTest : public testing::Test {
  protected:
    // The line writes through the writer and the writer to the stream, so they are made in the
    // order _file, _out, _line. The clock lambda reads _now at each call, so a test moves time by
    // adding to it.
    void SetUp() override
    {
        _file = std::tmpfile();
        ASSERT_NE(_file, nullptr);
        _out = std::make_unique<TConsoleWriter>(_file, TConsoleWriter::IGNORE_FAILURE);
        _line = std::make_unique<TProgressLine>(*_out, [this] { return _now; });
    }
    void TearDown() override
    {
        // The line is destroyed while the stream it writes to is still open.
        _line.reset();
        std::fclose(_file);
    }

    // What was written since the last call.
    std::string Written()
    {
        // C requires a flush or a seek between writing and reading one stream. Reading on to EOF
        // leaves the position at the end, where the next write may follow directly.
        std::fflush(_file);
        std::string text;
        std::fseek(_file, long(_read), SEEK_SET);
        for (int c; (c = std::fgetc(_file)) != EOF;)
            text += char(c);
        _read += text.size();
        return text;
    }

    FILE *_file = nullptr;
    size_t _read = 0;
    int64_t _now = 1000;
    std::unique_ptr<TConsoleWriter> _out;
    std::unique_ptr<TProgressLine> _line;
};

TEST_F(ProgressLineTest, ShowsNothingUntilStarted)
{
    _line->Show(PROGRESS_LOADING, 5, 10);
    _line->Clear();
    EXPECT_EQ(Written(), "");
}

TEST_F(ProgressLineTest, ThrottlesWithinAPhaseButShowsANewPhaseAtOnce)
{
    _line->Start();
    _line->Show(PROGRESS_LOADING, 0, 200);
    EXPECT_EQ(Written(), "\rcubestrip: loading 0%");
    _now += 10;
    _line->Show(PROGRESS_LOADING, 100, 200); // too soon
    // The clock stands where the dropped call left it, so the phase change alone lets this
    // through. 1 of 6 is 16.7 percent, cut to 16.
    _line->Show(PROGRESS_BUILDING, 1, 6);    // a new phase
    EXPECT_EQ(Written(), "\rcubestrip: building 16%");
    _now += TProgressLine::kMinInterval;
    _line->Show(PROGRESS_BUILDING, 1, 6); // the same percent again
    EXPECT_EQ(Written(), "");
    _line->Show(PROGRESS_BUILDING, 6, 6);
    EXPECT_EQ(Written(), "\rcubestrip: building 100%");
}

TEST_F(ProgressLineTest, PadsAShorterLineAndErasesTheLongest)
{
    _line->Start();
    _line->Show(PROGRESS_BUILDING, 6, 6);
    // "cubestrip: building 100%" has 24 characters and "cubestrip: writing 0%" has 21, so three
    // spaces cover the leftover.
    _line->Show(PROGRESS_WRITING, 0, 0); // an unknown total reads as 0%
    EXPECT_EQ(Written(), "\rcubestrip: building 100%\rcubestrip: writing 0%   ");
    _line->Clear();
    EXPECT_EQ(Written(), "\r" + std::string(24, ' ') + "\r");
    _line->Clear();
    EXPECT_EQ(Written(), "") << "nothing left to erase";
    _line->Show(PROGRESS_WRITING, 7, 5); // past the end counts as done
    EXPECT_EQ(Written(), "\rcubestrip: writing 100%");
}

// A signal that ends the process mid-run erases the longest line shown, as
// Clear() would have.
TEST_F(ProgressLineTest, ASignalThatEndsTheProcessErasesTheLine)
{
    if (!HasSignals())
        GTEST_SKIP() << "no signals on this platform";
    _line->Start();
    // The clock stands still in the child, so the second line appears because its phase is new. It
    // has 23 characters against 21 for "writing 5%", hence the 23 blanks expected below.
    const int ended = RunInChild([this] {
        _line->Show(PROGRESS_WRITING, 1, 20);
        _line->Show(PROGRESS_BUILDING, 1, 6);
        std::raise(SignalNumber(TSignal::Terminate));
        return 0;
    });
    EXPECT_EQ(ended, -1) << "ended by the signal";
    EXPECT_EQ(Written(), "\rcubestrip: writing 5%\rcubestrip: building 16%\r" + std::string(23, ' ') + "\r");
}

TEST(ProgressHook, ReachesTheHookAndSwallowsWhatItRaises)
{
    int calls = 0;
    SetProgressHook([&](int phase, int64_t done, int64_t total) {
        ++calls;
        EXPECT_EQ(phase, PROGRESS_WRITING);
        EXPECT_EQ(done, 3);
        EXPECT_EQ(total, int64_t(1) << 40);
        throw 1;
    });
    EXPECT_NO_THROW(ReportProgress(PROGRESS_WRITING, 3, int64_t(1) << 40));
    // The hook holds a reference to the local calls, so it must be gone before the test returns.
    // The report after this must leave calls at 1.
    SetProgressHook(nullptr);
    ReportProgress(PROGRESS_WRITING, 4, 5);
    EXPECT_EQ(calls, 1);
}

} // namespace
