// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "converter/Console.h"
#include "stream/StreamExceptions.h"

using namespace cubestrip;

namespace {

TEST(ConsoleWriter, EncodesEachUnitAndRaisesWhenOutputFails)
{
    FILE *out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    TConsoleWriter console(out);
    console.WriteLine(u"a\u00e9\u20ac\U0001F600");
    std::rewind(out);
    char buf[64] = {};
    size_t n = std::fread(buf, 1, sizeof buf, out);
    std::fclose(out);
    // A surrogate pair becomes two three-byte sequences.
    EXPECT_EQ(std::string(buf, n), "a\xC3\xA9\xE2\x82\xAC\xED\xA0\xBD\xED\xB8\x80\r\n");

    FILE *full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    TConsoleWriter failing(full);
    EXPECT_THROW(failing.WriteLine(u"x"), TStreamWriteException);
    // Messages for people never end the run.
    TConsoleWriter bestEffort(full, TConsoleWriter::IGNORE_FAILURE);
    EXPECT_NO_THROW(bestEffort.WriteLine(u"x"));
    EXPECT_NO_THROW(bestEffort.WriteText(u"\rx"));
    std::fclose(full);
}

} // namespace
