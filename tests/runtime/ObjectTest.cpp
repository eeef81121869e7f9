// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "runtime/Object.h"
#include "runtime/Strings.h"

using namespace cubestrip;

namespace {

// A runtime error reaches a caller that knows only the standard library, with
// its message as UTF-8, and one that knows the runtime, with ToString().
TEST(RuntimeException, IsAStandardExceptionWhoseWhatIsTheMessageInUtf8)
{
    struct Case {
        TString message;
        std::string utf8;
    } cases[] = {
        {u"", ""},
        {u"out of memory", "out of memory"},
        {u"gr\u00f6\u00dfer als 4096", "gr\xC3\xB6\xC3\x9F"
                                       "er als 4096"},
        {u"\u20ac \U0001D11E", "\xE2\x82\xAC \xF0\x9D\x84\x9E"}, // a surrogate pair is one character
    };
    for (const Case &c : cases) {
        try {
            throw TRuntimeException(c.message);
        } catch (const std::exception &e) {
            EXPECT_EQ(std::string(e.what()), c.utf8);
            const auto *object = dynamic_cast<const TObject *>(&e);
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(object->ToString(), c.message);
        }
    }
    try {
        throw TRuntimeException(std::string_view("Latin-1 \xE9"));
    } catch (const std::exception &e) {
        EXPECT_EQ(std::string(e.what()), "Latin-1 \xC3\xA9") << "bytes are characters, each encoded";
    }
}

} // namespace
