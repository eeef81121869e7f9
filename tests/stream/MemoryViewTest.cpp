// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "stream/MemoryStream.h"
#include "stream/OpenStream.h"
#include "stream/StreamExceptions.h"

using namespace cubestrip;

namespace {

// Bytes are changed behind the view halfway through, to show that it reads the caller's vector and
// not a copy.
TEST(MemoryView, ReadsAndSeeksTheCallersBytesWhereTheyLie)
{
    std::vector<uint8_t> bytes = {1, 2, 3, 4, 5};
    const auto view = TMemoryView::Create(bytes.data(), bytes.size());
    EXPECT_EQ(view->Data(), bytes.data()) << "nothing is copied";
    EXPECT_EQ(view->Size(), 5);
    uint8_t got[3] = {};
    EXPECT_EQ(view->Read(got, 2), 2);
    EXPECT_EQ(got[1], 2);
    bytes[2] = 30; // read where it lies: a change shows
    EXPECT_EQ(view->ReadByte(), 30);
    EXPECT_EQ(view->Seek(4), 4);
    EXPECT_EQ(view->Read(got, 3), 1) << "a read stops at the end";
    EXPECT_EQ(got[0], 5);
    EXPECT_TRUE(view->Eof());
    EXPECT_EQ(view->Read(got, 1), 0);
    EXPECT_EQ(view->Seek(6), 5) << "a seek past the end is refused";
    EXPECT_EQ(view->Seek(-1), 5);
    EXPECT_THROW(view->ReadInt(), TStreamReadException);
    EXPECT_EQ(view->Seek(0), 0);
    // The bytes are now 1, 2, 30, 4. Low byte first, with 30 being 0x1E, they make 0x041E0201.
    EXPECT_EQ(view->ReadInt(), 0x1E0201 | (4 << 24));
}

// Write reports 0 bytes moved, while WriteByte raises for the same refusal.
TEST(MemoryView, WritesFailAndLeaveTheBytesAlone)
{
    std::vector<uint8_t> bytes = {1, 2};
    const auto view = TMemoryView::Create(bytes.data(), bytes.size());
    const uint8_t one = 9;
    EXPECT_EQ(view->Write(&one, 1), 0);
    EXPECT_THROW(view->WriteByte(9), TStreamWriteException);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2}));
    // Through OpenStream too, as a source of the loaders is opened.
    const PStream opened = ReadStream(TSource(PStream(view)));
    ASSERT_NE(opened, nullptr);
    // The first byte comes back, so the refused writes did not move the position either.
    EXPECT_EQ(opened->ReadByte(), 1);
}

// A null pointer overrides the length: the 10 given here must not count, or a read would go
// through the null pointer.
TEST(MemoryView, NoMemoryIsAnEmptyStream)
{
    const auto view = TMemoryView::Create(nullptr, 10);
    EXPECT_EQ(view->Size(), 0);
    uint8_t got = 0;
    EXPECT_EQ(view->Read(&got, 1), 0);
}

} // namespace
