// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "TestPlatform.h"
#include "TestSupport.h"
#include "stream/PlatformFile.h"
#include "stream/Stream.h"

using namespace cubestrip;

namespace {

using ByteList = std::vector<uint8_t>;

// File names reach the platform one character per byte, so a name made from
// bytes comes back as the same bytes.
TString Name(const std::string &bytes) { return StringFromBytes(bytes); }

// Each TEST_F below gets a new fixture object, and with it a dir of its own, so tests can reuse
// short file names without meeting one another's files.
class CStream : public testing::Test {
  protected:
    // Puts a file with these bytes into dir and returns its full path as plain bytes; callers pass
    // it through Name() before handing it to OpenFile.
    std::string Existing(const std::string &name, const ByteList &bytes)
    {
        std::string path = dir.File(name);
        WriteFileBytes(path, bytes);
        return path;
    }

    TempDir dir;
};

// Seven bytes hold one int and three bytes more. Ints are read low byte first, so 1, 2, 3, 4 come
// back as 0x04030201.
TEST_F(CStream, ShortReadAtTheEndLeavesPosAtSizeAndSeekBackWorks)
{
    auto s = TCStream::OpenFile(Name(Existing("seven.bin", {1, 2, 3, 4, 5, 6, 7})), 1, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Size(), 7);
    EXPECT_EQ(s->ReadInt(), 0x04030201);
    // Only three of the four bytes are there. The read raises, yet it has used them up: the
    // position ends at 7, not back at 4.
    EXPECT_THROW(s->ReadInt(), TStreamReadException);
    EXPECT_EQ(s->Pos(), 7);
    EXPECT_EQ(s->Size(), 7);
    EXPECT_EQ(s->Eof(), 1);
    // Seeking back also clears the end state, so the same int can be read again.
    EXPECT_EQ(s->Seek(0), 0);
    EXPECT_EQ(s->Eof(), 0);
    EXPECT_EQ(s->ReadInt(), 0x04030201);
    EXPECT_EQ(s->Pos(), 4);
}

// Follows one write-only stream through growth, overwriting, a refused read and an append, then
// checks the whole file.
TEST_F(CStream, WriteOnlyFileCountsWritesAndSeeks)
{
    std::string path = Existing("w.bin", {9, 9, 9, 9});
    auto s = TCStream::OpenFile(Name(path), 0, 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->_mode, MODE_WRITE);
    // Opening for writing only empties an existing file.
    EXPECT_EQ(s->Size(), 0);
    EXPECT_EQ(s->Pos(), 0);
    EXPECT_EQ(s->Eof(), 1);

    const uint8_t ten[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(s->WriteBytes(ten, 10), 10);
    EXPECT_EQ(s->Pos(), 10);
    EXPECT_EQ(s->Size(), 10);
    // Going back to 4 and writing a short changes bytes 4 and 5 only, low byte first: 0xAA, then
    // 0xBB. The position moves to 6 while the size stays 10.
    EXPECT_EQ(s->Seek(4), 4);
    EXPECT_EQ(s->WriteShort(0xBBAA), 0);
    EXPECT_EQ(s->Pos(), 6);
    EXPECT_EQ(s->Size(), 10);
    EXPECT_EQ(s->Eof(), 0);

    // Reading a write-only file moves nothing; the stream stays usable.
    EXPECT_THROW(s->ReadByte(), TStreamReadException);
    // The position was still 6 after the refused read. Seeking to 10 puts the next byte behind the
    // last one, so the size grows to 11.
    EXPECT_EQ(s->Seek(10), 10);
    EXPECT_EQ(s->WriteByte(0x0A), 0);
    EXPECT_EQ(s->Size(), 11);
    // Close before reading the file back: written bytes may still sit in the C library's buffer.
    s->Close();
    EXPECT_EQ(ReadFileBytes(path), (ByteList{0, 1, 2, 3, 0xAA, 0xBB, 6, 7, 8, 9, 0x0A}));
}

// Opening for both keeps the four old bytes, unlike opening for writing alone, which empties the
// file.
TEST_F(CStream, ReadWriteOpenKeepsTheFileAndStartsAtZero)
{
    std::string path = Existing("rw.bin", {1, 2, 3, 4});
    auto s = TCStream::OpenFile(Name(path), 1, 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->_mode, MODE_READ | MODE_WRITE);
    EXPECT_EQ(s->Pos(), 0);
    EXPECT_EQ(s->Size(), 4);
    EXPECT_EQ(s->ReadShort(), 0x0201);
    // The position is already 2, but C requires a positioning call between a read and a write on
    // the same handle. The int then covers bytes 2 to 5, so the file grows from 4 to 6.
    EXPECT_EQ(s->Seek(2), 2);
    s->WriteInt(0x08070605);
    EXPECT_EQ(s->Size(), 6);
    s->Close();
    EXPECT_EQ(ReadFileBytes(path), (ByteList{1, 2, 5, 6, 7, 8}));
}

// A refused write raises and must not move the position either: the short read after it still
// comes from bytes 0 and 1.
TEST_F(CStream, ReadOnlyFileRefusesWrites)
{
    std::string path = Existing("r.bin", {1, 2});
    auto s = TCStream::OpenFile(Name(path), 1, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->_mode, MODE_READ);
    EXPECT_THROW(s->WriteByte(7), TStreamWriteException);
    EXPECT_EQ(s->Size(), 2);
    EXPECT_EQ(s->ReadShort(), 0x0201);
    s->Close();
    EXPECT_EQ(ReadFileBytes(path), (ByteList{1, 2}));
}

// A refused seek reports the position it kept, not an error code. After skipping 3 bytes, Seek(-1)
// answers 3 and the next byte is the one at index 3, which is 13.
TEST_F(CStream, RefusedSeekKeepsThePosition)
{
    auto s = TCStream::OpenFile(Name(Existing("s.bin", {10, 11, 12, 13, 14})), 1, 0);
    ASSERT_NE(s, nullptr);
    s->SkipBytes(3);
    EXPECT_EQ(s->Seek(-1), 3);
    EXPECT_EQ(s->Pos(), 3);
    EXPECT_EQ(s->ReadByte(), 13);
}

// Once closed, the stream answers every call here without raising: Read and Write move 0 bytes,
// and a second Close and a Flush return 0. Only _mode keeps its old value.
TEST_F(CStream, CloseHappensOnceAndLeavesAHarmlessStream)
{
    std::string path = dir.File("c.bin");
    auto s = TCStream::OpenFile(Name(path), 0, 1);
    ASSERT_NE(s, nullptr);
    s->WriteInt(0x44332211);
    EXPECT_EQ(s->Close(), 0);
    EXPECT_EQ(s->_cstream, nullptr);
    EXPECT_EQ(s->Pos(), 0);
    EXPECT_EQ(s->Size(), 0);
    EXPECT_EQ(s->Eof(), 1);
    EXPECT_EQ(s->_mode, MODE_WRITE);
    EXPECT_EQ(s->Close(), 0);
    EXPECT_EQ(s->Flush(), 0);
    uint8_t b = 0;
    EXPECT_EQ(s->Read(&b, 1), 0);
    EXPECT_EQ(s->Write(&b, 1), 0);
    // A closed stream answers -1 here, whereas an open one that refuses a seek answers its
    // position.
    EXPECT_EQ(s->Seek(0), -1);
    EXPECT_EQ(ReadFileBytes(path), (ByteList{0x11, 0x22, 0x33, 0x44}));
}

// Nothing calls Close or Flush here; the end of the inner block drops the only pointer to the
// stream, and that alone must write the text out and close the handle.
TEST_F(CStream, LastHolderLettingGoFlushesAndCloses)
{
    std::string path = dir.File("d.bin");
    FILE *handle = std::fopen(path.c_str(), "wb");
    ASSERT_NE(handle, nullptr);
    // The number must be taken while the handle is open, since the FILE may not be used once the
    // stream has closed it.
    int fd = fileno(handle);
    {
        auto s = TCStream::CreateWithCStream(handle, MODE_WRITE);
        s->WriteString(u"kept");
    }
    EXPECT_FALSE(DescriptorIsOpen(fd)); // the descriptor went back to the system
    EXPECT_EQ(ReadFileBytes(path), (ByteList{'k', 'e', 'p', 't'}));
}

// The handle is moved to 4 before it is adopted. The stream must take over that position rather
// than assume 0, and still measure the whole file: Size is 6 and the short comes from the last two
// bytes.
TEST_F(CStream, AdoptedHandleStartsWhereTheHandleStands)
{
    std::string path = Existing("a.bin", {1, 2, 3, 4, 5, 6});
    FILE *handle = std::fopen(path.c_str(), "rb");
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(std::fseek(handle, 4, SEEK_SET), 0);
    auto s = TCStream::CreateWithCStream(handle, MODE_READ);
    EXPECT_EQ(s->Pos(), 4);
    EXPECT_EQ(s->Size(), 6);
    EXPECT_EQ(s->_mode, MODE_READ);
    EXPECT_EQ(s->ReadShort(), 0x0605);
}

// The mode given when adopting a handle describes the stream; what may move
// through it is the handle's own business, as callers have long relied on.
TEST_F(CStream, AnAdoptedHandleReadsAndWritesAsItsOwnModeAllows)
{
    std::string path = Existing("both.bin", {1, 2, 3, 4});
    FILE *handle = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(handle, nullptr);
    auto readOnly = TCStream::CreateWithCStream(handle, MODE_READ);
    EXPECT_EQ(readOnly->ReadShort(), 0x0201);
    // Written straight after a read, at position 2, as 0x07 and 0x08. Reading from 0 then finds 1,
    // 2, 7, 8, which is 0x08070201.
    EXPECT_EQ(readOnly->WriteShort(0x0807), 0);
    EXPECT_EQ(readOnly->Seek(0), 0);
    EXPECT_EQ(readOnly->ReadInt(), 0x08070201);
    readOnly->Close();

    handle = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(handle, nullptr);
    auto writeOnly = TCStream::CreateWithCStream(handle, MODE_WRITE);
    EXPECT_EQ(writeOnly->WriteByte(9), 0);
    // The seek a read after a write needs is still made.
    EXPECT_EQ(writeOnly->ReadByte(), 2);
    writeOnly->Close();
    // Both rounds show in the file: 9 from the second, 7 and 8 from the first.
    EXPECT_EQ(ReadFileBytes(path), (ByteList{9, 2, 7, 8}));
}

// Positions and sizes are 64-bit: files on both sides of 2^31 and 2^32 bytes
// are measured, sought and extended exactly, also through a wrapper. The
// files are sparse: only the last byte costs disk space.
struct LargeFileCase {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char *name;
    // Length of the file before the test adds two bytes of its own.
    int64_t size;
};

// The shifts start from int64_t{1} because a plain int 1 cannot be shifted by 32.
const LargeFileCase kLargeFiles[] = {
    {"Below2To31", (int64_t{1} << 31) - 1}, {"At2To31", int64_t{1} << 31},
    {"Above2To31", (int64_t{1} << 31) + 1}, {"Below2To32", (int64_t{1} << 32) - 1},
    {"At2To32", int64_t{1} << 32},          {"Above2To32", (int64_t{1} << 32) + 1},
};

class LargeFile : public testing::TestWithParam<LargeFileCase> {};

// Marks the last byte of a large file, then reaches it by every route: directly, through a wrapper
// and through an adopted handle.
TEST_P(LargeFile, SizeSeekReadAndWriteAtTheFarEnd)
{
    const int64_t size = GetParam().size;
    TempDir dir;
    const std::string path = dir.File("sparse.bin");
    WriteFileBytes(path, {});
    // One byte short of the wanted length, so that the byte appended next lands at offset size - 1
    // and completes it.
    std::filesystem::resize_file(path, std::uintmax_t(size - 1));
    {
        FILE *f = std::fopen(path.c_str(), "ab");
        ASSERT_NE(f, nullptr);
        std::fputc(0xA7, f);
        std::fclose(f);
    }
    ASSERT_EQ(std::filesystem::file_size(path), std::uintmax_t(size));

    auto s = TCStream::OpenFile(Name(path), 1, 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Size(), size);
    EXPECT_EQ(s->Seek(size - 1), size - 1);
    EXPECT_EQ(s->ReadByte(), 0xA7);
    EXPECT_EQ(s->Pos(), size);
    EXPECT_EQ(s->Eof(), 1);
    EXPECT_THROW(s->ReadByte(), TStreamReadException);
    // The seek goes to where the stream already stands, between the failed read and the write. The
    // short then goes to offsets size and size + 1 as 0x34 and 0x12.
    EXPECT_EQ(s->Seek(size), size);
    s->WriteShort(0x1234);
    EXPECT_EQ(s->Pos(), size + 2);
    EXPECT_EQ(s->Size(), size + 2);

    // A wrapper passes the positions on whole.
    auto wrapped = TStreamStream::Create(s);
    // The wrapper shares the position of s, which the write left at size + 2, so it has to seek
    // back before it can read the marker and the short.
    EXPECT_EQ(wrapped->Seek(size - 1), size - 1);
    EXPECT_EQ(wrapped->Pos(), size - 1);
    EXPECT_EQ(wrapped->Size(), size + 2);
    EXPECT_EQ(wrapped->ReadByte(), 0xA7);
    EXPECT_EQ(wrapped->ReadShort(), 0x1234);
    EXPECT_EQ(Pos(wrapped), size + 2);
    wrapped->Close();
    s->Close();
    EXPECT_EQ(std::filesystem::file_size(path), std::uintmax_t(size + 2));

    // Adopting a handle that already stands past 2^31 starts there.
    FILE *handle = std::fopen(path.c_str(), "rb");
    ASSERT_NE(handle, nullptr);
    // std::fseek takes a long, which has only 32 bits on some platforms and could not hold these
    // offsets.
    ASSERT_EQ(PlatformSeekFile(handle, size - 1), 1);
    auto adopted = TCStream::CreateWithCStream(handle, MODE_READ);
    EXPECT_EQ(adopted->Pos(), size - 1);
    EXPECT_EQ(adopted->Size(), size + 2);
    EXPECT_EQ(adopted->ReadByte(), 0xA7);
}

INSTANTIATE_TEST_SUITE_P(Edges, LargeFile, testing::ValuesIn(kLargeFiles),
                         [](const auto &info) { return std::string(info.param.name); });

// One pair of open flags, and whether opening a file that does not exist should succeed with them.
struct OpenCase {
    const char *name;
    int readable;
    int writeable;
    bool opens; // a missing file
};

// Writing alone is the only combination that creates the file. Adding readable makes the open need
// an existing one.
const OpenCase kMissingCases[] = {
    {"Read", 1, 0, false},
    {"ReadWrite", 1, 1, false},
    {"Neither", 0, 0, false},
    {"WriteOnlyCreates", 0, 1, true},
};

class MissingFile : public testing::TestWithParam<OpenCase> {};

// The file must exist afterwards exactly when the open succeeded, so a refused open may not leave
// an empty file behind.
TEST_P(MissingFile, OpensOnlyWhenWritingAlone)
{
    TempDir dir;
    std::string path = dir.File("missing.bin");
    auto s = TCStream::OpenFile(Name(path), GetParam().readable, GetParam().writeable);
    EXPECT_EQ(s != nullptr, GetParam().opens);
    EXPECT_EQ(FileExists(path), GetParam().opens);
    if (s) {
        EXPECT_EQ(s->Size(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Flags, MissingFile, testing::ValuesIn(kMissingCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The file itself is made and checked under its slashed name; only the name given to OpenFile has
// backslashes. Both opening an existing file and creating a new one are covered.
TEST_F(CStream, BackslashesSeparateLikeSlashes)
{
    std::filesystem::create_directories(dir.Path() / "sub" / "deeper");
    std::string slashed = Existing("sub/deeper/f.bin", {0x5A, 0xA5});
    std::string backslashed = slashed;
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');

    auto s = TCStream::OpenFile(Name(backslashed), 1, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ReadShort(), 0xA55A);

    std::string written = dir.File("sub/w.bin");
    std::string writtenBackslashed = written;
    std::replace(writtenBackslashed.begin(), writtenBackslashed.end(), '/', '\\');
    auto w = TCStream::OpenFile(Name(writtenBackslashed), 0, 1);
    ASSERT_NE(w, nullptr);
    w->WriteByte(0x42);
    w->Close();
    EXPECT_EQ(ReadFileBytes(written), (ByteList{0x42}));
}

// The file is read back through the filesystem path rather than the stream's name, so a name
// changed on the way would leave nothing to find there.
TEST_F(CStream, NonAsciiNamesRoundTrip)
{
    // POSIX names are bytes, so UTF-8 goes through one character per byte;
    // Windows names are UTF-16 and go through as they are.
    const std::filesystem::path path = dir.Path() / std::filesystem::path(u8"h\u00e4ll\u00f6 \u20ac.bin");
    const TString name = SystemTextIsUtf16() ? path.u16string() : Name(path.string());
    auto w = TCStream::OpenFile(name, 0, 1);
    ASSERT_NE(w, nullptr);
    w->WriteByte(0x99);
    w->Close();
    EXPECT_EQ(ReadFileBytes(path), (ByteList{0x99}));
    auto r = TCStream::OpenFile(name, 1, 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ReadByte(), 0x99);
}

// The file "a" exists, so a name cut off at its zero byte would open it. Null shows that the whole
// name is refused, whether the zero is a character of its own or the low byte of U+0100.
TEST_F(CStream, NameWithAZeroByteOpensNothing)
{
    std::string path = Existing("a", {1});
    TString name = Name(path) + u'\u0100' + u"b"; // U+0100 would reach the platform as byte 0
    EXPECT_EQ(TCStream::OpenFile(name, 1, 0), nullptr);
    EXPECT_EQ(TCStream::OpenFile(Name(path) + TString(1, u'\0'), 1, 0), nullptr);
}

} // namespace
