// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "program/OptionRun.h"

using namespace cubestrip;

namespace {

// A memory gate is driven past its limit, once with two holders at a time and once with a single
// large one. A request that would take the held total over the limit waits for a release, but one
// larger than the limit passes when nothing is held.
TEST(MemoryGate, HoldsAConversionBackWhileTheOthersHeldWouldPassTheLimit)
{
    TMemoryGate gate(100);
    gate.Acquire(60);
    std::atomic<bool> second{false};
    std::thread waiting([&] {
        gate.Acquire(60);
        second = true;
    });
    // A thread that starts late leaves both checks below true, so this pause cannot fail a gate
    // that blocks as it must.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(second) << "60 + 60 passed a limit of 100";
    EXPECT_EQ(gate.Held(), 60);
    gate.Release(60);
    waiting.join();
    EXPECT_TRUE(second);
    EXPECT_EQ(gate.Held(), 60);
    // Below the limit together: no wait.
    gate.Acquire(40);
    EXPECT_EQ(gate.Held(), 100);
    gate.Release(40);
    gate.Release(60);
}

TEST(MemoryGate, ACrossLargerThanTheLimitStillGoesAlone)
{
    TMemoryGate gate(100);
    gate.Acquire(1000);
    EXPECT_EQ(gate.Held(), 1000);
    gate.Release(1000);
    EXPECT_EQ(gate.Held(), 0);
}

} // namespace
