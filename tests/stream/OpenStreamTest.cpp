// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "TestPlatform.h"
#include "TestSupport.h"
#include "stream/MemoryStream.h"
#include "stream/OpenStream.h"

using namespace cubestrip;

namespace {

using ByteList = std::vector<uint8_t>;

// One CreateStream call as the recorder saw it. The object is kept beside the text so that a test
// can check that the very object inside its source arrived.
struct Request {
    PObject object;
    TString protocol;
    TString path;
    int readable;
    int writeable;
};

// Writes down every request and serves none. Registered last, so it sits at
// the head of the chain and sees every request that reaches the factories.
class TRecordingFactory : public TStreamFactory {
  public:
    PStream CreateStream(const TSource &source, const TString &protocol, const TString &path, int readable,
                         int writeable) override
    {
        requests.push_back({source.Object(), protocol, path, readable, writeable});
        // Null is how a factory declines. The search goes on to the next older factory, which is
        // why "mem" is still served from behind the recorder.
        return nullptr;
    }
    std::vector<Request> requests;
};

// Serves "mem": a memory stream holding the path's bytes, tagged with its name.
class TMemFactory : public TStreamFactory {
  public:
    explicit TMemFactory(std::string tag) : _tag(std::move(tag)) {}
    PStream CreateStream(const TSource &, const TString &protocol, const TString &path, int, int) override
    {
        if (protocol != u"mem" && protocol != u"both")
            return nullptr;
        // The path "abc" gives the text "newer:abc", so the content tells both which factory
        // answered and which path it was handed.
        std::string text = _tag + ":" + BytesFromString(path);
        return TMemoryStream::Create(text.data(), text.size());
    }

  private:
    std::string _tag;
};

// Serves "wrap" by opening the path again, as protocol factories stack.
class TWrapFactory : public TStreamFactory {
  public:
    PStream CreateStream(const TSource &, const TString &protocol, const TString &path, int readable,
                         int writeable) override
    {
        // The rest goes through the whole of OpenStream again, so it may carry a protocol of its
        // own or be a plain file name. A null from that inner open is returned as it is.
        return protocol == u"wrap" ? OpenStream(path, readable, writeable) : nullptr;
    }
};

// Serves "boom" by raising.
class TBoomFactory : public TStreamFactory {
  public:
    PStream CreateStream(const TSource &, const TString &protocol, const TString &, int, int) override
    {
        // The check comes first because requests for other protocols, such as "zip" or the empty
        // one, pass through here too and must not raise.
        if (protocol == u"boom")
            throw TRuntimeException(std::string_view("boom"));
        return nullptr;
    }
};

// The chain is process-wide and only grows: build it once for every test.
struct Chain {
    Chain()
    {
        // The members below are already set here, since default initializers run before the
        // constructor's body. Each registration goes in front of the ones before it, so a request
        // meets recorder, newer, boom, wrap and then older.
        RegisterStreamFactory(older);
        RegisterStreamFactory(std::make_shared<TWrapFactory>());
        RegisterStreamFactory(std::make_shared<TBoomFactory>());
        RegisterStreamFactory(newer);
        // Were the recorder registered before newer, newer would answer "mem" first and the
        // request would never be written down.
        RegisterStreamFactory(recorder);
    }
    std::shared_ptr<TMemFactory> older = std::make_shared<TMemFactory>("older");
    std::shared_ptr<TMemFactory> newer = std::make_shared<TMemFactory>("newer");
    std::shared_ptr<TRecordingFactory> recorder = std::make_shared<TRecordingFactory>();
};

Chain &TheChain()
{
    // Built at the first call, so a test that relies on these factories has to come through here
    // before it opens anything. The fixture's SetUp does that for its tests.
    static Chain chain;
    return chain;
}

class OpenStreamTest : public testing::Test {
  protected:
    // The recorder outlives each test. Without the clearing, the checks for exactly one request
    // would also count those of earlier tests.
    void SetUp() override { TheChain().recorder->requests.clear(); }
    const std::vector<Request> &Requests() { return TheChain().recorder->requests; }

    TempDir dir;
};

// Collects bytes from the current position until a read does not deliver one. It does not rewind,
// so a second call on the same stream gives an empty text.
std::string Content(const PStream &s)
{
    std::string text;
    for (;;) {
        uint8_t b;
        if (s->Read(&b, 1) != 1)
            return text;
        text += char(b);
    }
}

TEST(StreamFactory, NewestIsAtTheHead)
{
    Chain &chain = TheChain();
    PStreamFactory head = StreamFactoryChainHead();
    EXPECT_EQ(head, chain.recorder);
    // _succ leads from a factory to the one registered just before it.
    EXPECT_EQ(head->_succ, chain.newer);
}

TEST(StreamFactory, BaseCreateStreamIsAbstract)
{
    TStreamFactory base;
    // The base raises instead of returning null, so a factory class without an override is not
    // mistaken for one that declines.
    EXPECT_THROW(base.CreateStream(TSource(u"x"), u"p", u"x", 1, 0), TNullMethodException);
}

// The name becomes the last part of the test's name, so it must be unique and hold only what
// GoogleTest allows there, such as letters and digits.
struct SplitCase {
    const char *name;
    TString source;
    TString protocol;
    TString path;
};

// The cut is at the first double colon: "mem::a::b::c" gives "mem" and "a::b::c". A single colon
// does not count, so "mem:a::b" gives "mem:a" and "b".
const SplitCase kSplitCases[] = {
    {"Plain", u"mem::abc", u"mem", u"abc"},
    {"UpperCaseProtocol", u"MEM::abc", u"mem", u"abc"},
    {"MixedCaseProtocolKeepsPathCase", u"MeM::AbC", u"mem", u"AbC"},
    {"OnlyFirstSplits", u"mem::a::b::c", u"mem", u"a::b::c"},
    {"EmptyProtocol", u"::abc", u"", u"abc"},
    {"EmptyPath", u"mem::", u"mem", u""},
    {"SingleColonIsNoSplit", u"mem:a::b", u"mem:a", u"b"},
};

class Split : public OpenStreamTest, public testing::WithParamInterface<SplitCase> {};

TEST_P(Split, ProtocolIsLowerCasedAndThePathIsTheRest)
{
    const SplitCase &c = GetParam();
    PStream s = OpenStream(c.source, 1, 0);
    // An ASSERT, because the lines below index the first entry.
    ASSERT_EQ(Requests().size(), 1u);
    EXPECT_EQ(Requests()[0].protocol, c.protocol);
    EXPECT_EQ(Requests()[0].path, c.path);
    EXPECT_EQ(Requests()[0].readable, 1);
    EXPECT_EQ(Requests()[0].writeable, 0);
    // The newer of two factories serving the same protocol answers.
    if (c.protocol == u"mem") {
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(Content(s), "newer:" + BytesFromString(c.path));
    } else {
        // An empty protocol or "mem:a" is declined by every factory in turn, which leaves null.
        EXPECT_EQ(s, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, Split, testing::ValuesIn(kSplitCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(OpenStreamTest, NothingToOpenReachesEveryFactoryEmpty)
{
    auto object = std::make_shared<TObject>();
    // A source without a value, a null one, an empty text, and an object that is neither text nor
    // stream.
    const TSource sources[] = {TSource(), TSource(nullptr), TSource(u""), TSource(object)};
    for (const TSource &source : sources) {
        // SetUp runs once per test, not once per source, so the record is emptied here for the
        // count of one to hold in each round.
        TheChain().recorder->requests.clear();
        EXPECT_EQ(OpenStream(source, 0, 1), nullptr);
        ASSERT_EQ(Requests().size(), 1u);
        EXPECT_EQ(Requests()[0].protocol, u"");
        EXPECT_EQ(Requests()[0].path, u"");
        EXPECT_EQ(Requests()[0].object, source.Object());
        EXPECT_EQ(Requests()[0].writeable, 1);
    }
}

TEST_F(OpenStreamTest, UnservedProtocolGivesNull)
{
    EXPECT_EQ(ReadStream(u"zip::a.bin"), nullptr);
    ASSERT_EQ(Requests().size(), 1u);
    EXPECT_EQ(Requests()[0].protocol, u"zip");
    EXPECT_EQ(BytesFromString(LastOpenFailure()), "no stream factory opens the protocol \"zip\"");
    // The failure names the protocol in lower case, as the factories see it, not as the caller
    // wrote it.
    EXPECT_EQ(ReadStream(u"Sky::night.png"), nullptr);
    EXPECT_EQ(BytesFromString(LastOpenFailure()), "no stream factory opens the protocol \"sky\"");
}

// The factory at the bottom of the chain: "file::NAME" is the file NAME,
// whatever NAME holds, for reading and for writing; its failures are the
// file's.
TEST_F(OpenStreamTest, TheFileProtocolNamesTheWholeRestAsAFile)
{
    // Windows names hold no colon.
    const bool colons = !PathsHaveDrives();
    // With colons allowed, the name holds a second "::", which must stay part of the file name
    // instead of being split off as a protocol.
    const std::string name = dir.File(colons ? "sky::night.png" : "sky.png");
    WriteFileBytes(name, {'s', 'k', 'y'});
    for (const std::string protocol : {"file::", "FILE::", "File::"}) {
        PStream s = ReadStream(StringFromBytes(protocol + name));
        ASSERT_NE(s, nullptr) << protocol;
        EXPECT_EQ(Content(s), "sky");
    }
    const std::string other = dir.File(colons ? "a::b" : "ab");
    PStream written = WriteStream(StringFromBytes("file::" + other));
    ASSERT_NE(written, nullptr);
    written->WriteBytes("ab", 2);
    // Closed before the file is read back, so that no written byte can still be waiting in a
    // buffer.
    written->Close();
    EXPECT_EQ(ReadFileBytes(other), (std::vector<uint8_t>{'a', 'b'}));

    EXPECT_EQ(ReadStream(StringFromBytes("file::" + dir.File("missing"))), nullptr);
    // The reason is the file's own, not the message about a protocol that no factory opens.
    EXPECT_EQ(BytesFromString(LastOpenFailure()), "no such file");
    EXPECT_EQ(ReadStream(u"file::"), nullptr);
    EXPECT_EQ(FileNameOf(u"file::a::b"), u"a::b");
    EXPECT_EQ(FileNameOf(u"a.png"), u"a.png");
    // Another protocol names no file, so the answer is empty. A plain name is its own file name,
    // and behind "file::" the whole rest is.
    EXPECT_EQ(FileNameOf(u"sky::a.png"), u"");
}

TEST_F(OpenStreamTest, WhatAFactoryRaisesPassesThrough)
{
    EXPECT_THROW(ReadStream(u"Boom::x"), TRuntimeException);
}

TEST_F(OpenStreamTest, PlainPathsNeverReachTheFactories)
{
    EXPECT_EQ(ReadStream(dir.File("missing.bin")), nullptr);
    // Asking for reading and writing together still gives null for a missing file.
    EXPECT_EQ(OpenStream(dir.File("missing.bin"), 1, 1), nullptr);
    std::string path = dir.File("there.bin");
    WriteFileBytes(path, {7});
    PStream s = ReadStream(path);
    ASSERT_NE(s, nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<TCStream>(s), nullptr);
    EXPECT_EQ(s->ReadByte(), 7);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(OpenStreamTest, BackslashPathOpensTheSameFile)
{
    std::string path = dir.File("b.bin");
    WriteFileBytes(path, {3, 4});
    // On POSIX systems a backslash is an ordinary character in a name, so this opens only if the
    // separators are converted on the way.
    std::replace(path.begin(), path.end(), '/', '\\');
    PStream s = ReadStream(path);
    ASSERT_NE(s, nullptr);
    // The low byte comes first: 3 + 4 * 256 is 0x0403.
    EXPECT_EQ(s->ReadShort(), 0x0403);
}

TEST_F(OpenStreamTest, ProtocolsStackInFrontOfAFilePath)
{
    std::string path = dir.File("inner.bin");
    WriteFileBytes(path, {'h', 'i'});
    // "WRAP" is lowered and matched, "wrap::" and the path are opened again, the second "wrap" is
    // taken off the same way, and the bare path opens the file.
    PStream s = ReadStream("WRAP::wrap::" + path);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Content(s), "hi");
    EXPECT_EQ(ReadStream("wrap::" + dir.File("nothing.bin")), nullptr);
}

TEST_F(OpenStreamTest, OpenStreamSourceGetsANewViewWhateverTheFlags)
{
    auto inner = TMemoryStream::Create(ByteList{1, 2, 3, 4});
    for (auto [readable, writeable] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
        // The read at the end of each round moves the inner stream by two bytes. Without this, the
        // second round would read 0x0403.
        inner->Seek(0);
        PStream a = OpenStream(inner, readable, writeable);
        PStream b = OpenStream(inner, readable, writeable);
        auto view = std::dynamic_pointer_cast<TStreamStream>(a);
        ASSERT_NE(view, nullptr);
        EXPECT_NE(a, b);
        // Both views are objects of their own over one and the same inner stream, not copies of
        // its bytes.
        EXPECT_EQ(view->_stream, inner);
        EXPECT_EQ(a->ReadShort(), 0x0201);
    }
    EXPECT_TRUE(Requests().empty());
}

TEST_F(OpenStreamTest, ClosingTheViewLeavesAFileStreamOpenAtItsPosition)
{
    std::string path = dir.File("v.bin");
    WriteFileBytes(path, {1, 2, 3, 4, 5});
    auto file = TCStream::OpenFile(StringFromBytes(path), 1, 0);
    ASSERT_NE(file, nullptr);
    PStream view = ReadStream(file);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->ReadShort(), 0x0201);
    EXPECT_EQ(view->Close(), 0);
    EXPECT_NE(file->_cstream, nullptr);
    // The view read through the file's own position, so its two bytes count here and the next byte
    // is the third.
    EXPECT_EQ(file->Pos(), 2);
    EXPECT_EQ(file->Size(), 5);
    EXPECT_EQ(file->ReadByte(), 3);
}

TEST_F(OpenStreamTest, WriteStreamEmptiesAnExistingFileAtOnce)
{
    std::string path = dir.File("full.bin");
    WriteFileBytes(path, ByteList(100, 0xEE));
    PStream s = WriteStream(path);
    ASSERT_NE(s, nullptr);
    // Checked while the stream is open and before anything is written: opening alone empties the
    // file.
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    EXPECT_EQ(s->Size(), 0);
}

TEST_F(OpenStreamTest, WriteStreamInAMissingFolderGivesNull)
{
    EXPECT_EQ(WriteStream(dir.File("no/such/folder/out.bin")), nullptr);
    // Not even the first of the missing folders is created on the way to the failure.
    EXPECT_FALSE(FileExists(dir.File("no")));
    EXPECT_TRUE(Requests().empty());
}

// ---- Whole-stream conveniences.

// Claims more data than it has: the read-all and copy loops must still end.
class TStallingStream : public TMemoryStream {
  public:
    // With 6 bytes stored it reports 16. A loop that waits for the reported size would never
    // finish; it has to stop at a read that brings nothing.
    int64_t Size() override { return TMemoryStream::Size() + 10; }
};

TEST_F(OpenStreamTest, ReadAllGrowsPastItsFirstBuffer)
{
    ByteList data(5000);
    // A period of 251 does not line up with buffers sized in powers of two: byte 4096 is 80, not
    // 0, so a piece put in the wrong place shows.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i % 251);
    std::string path = dir.File("all.bin");
    WriteFileBytes(path, data);
    EXPECT_EQ(ReadAllBytes(path), data);
    std::string empty = dir.File("empty.bin");
    WriteFileBytes(empty, {});
    EXPECT_EQ(ReadAllBytes(empty), ByteList{});
}

TEST_F(OpenStreamTest, ReadAllRaisesWhenNothingOpens)
{
    // These calls return the data itself and have no null to give, so a failed open becomes an
    // exception.
    EXPECT_THROW(ReadAllBytes(dir.File("missing.bin")), TStreamReadException);
    EXPECT_THROW(ReadAllText(u"zip::x"), TStreamReadException);
    EXPECT_THROW(ReadObjectFrom(dir.File("missing.bin")), TStreamReadException);
}

TEST_F(OpenStreamTest, ReadAllFromAStreamStopsWhenAReadMovesNothing)
{
    auto stalling = std::make_shared<TStallingStream>();
    stalling->Write("abcdef", 6);
    stalling->Seek(2);
    // Reading starts at the current position, so "ab" is left out.
    EXPECT_EQ(ReadAllBytes(stalling), (ByteList{'c', 'd', 'e', 'f'}));
    EXPECT_EQ(stalling->Pos(), 6);
}

TEST_F(OpenStreamTest, ReadAllTextMapsBytesToCharacters)
{
    std::string path = dir.File("t.txt");
    WriteFileBytes(path, {0x41, 0xE9, 0x00, 0x0A});
    // The length is given because the text holds a 0, which would otherwise end it after two
    // characters. Byte 0xE9 becomes the character of that code; nothing is decoded as UTF-8.
    EXPECT_EQ(ReadAllText(path), TString(u"A\u00E9\0\n", 4));
}

TEST_F(OpenStreamTest, WriteAllReplacesTheFile)
{
    std::string path = dir.File("out.bin");
    // Longer than what is written next, so any old byte left behind would show.
    WriteFileBytes(path, ByteList(50, 0x11));
    WriteAllBytes(path, {1, 2, 3});
    EXPECT_EQ(ReadFileBytes(path), (ByteList{1, 2, 3}));
    WriteAllText(path, u"A\u0141z");
    // Only the low byte of a character is written: U+0141 becomes 0x41, the same as "A".
    EXPECT_EQ(ReadFileBytes(path), (ByteList{0x41, 0x41, 0x7A}));
    EXPECT_THROW(WriteAllBytes(dir.File("no/out.bin"), {1}), TStreamWriteException);
    EXPECT_THROW(WriteAllText(u"zip::x", u"a"), TStreamWriteException);
}

TEST_F(OpenStreamTest, ObjectConveniencesRaiseTheirText)
{
    std::string path = dir.File("o.bin");
    WriteFileBytes(path, {1});
    try {
        // The file opens, so this is not the open failure tested above. What is raised is a bare
        // std::string, which a handler for std::exception would miss.
        ReadObjectFrom(path);
        FAIL() << "ReadObjectFrom did not raise";
    } catch (const std::string &text) {
        EXPECT_EQ(text, "Unable to read object");
    }
    try {
        WriteObjectTo(path, std::make_shared<TObject>());
        FAIL() << "WriteObjectTo did not raise";
    } catch (const std::string &text) {
        EXPECT_EQ(text, "Unable to write object");
    }
    // The target cannot be opened, and that is what gets reported, even with a null object.
    EXPECT_THROW(WriteObjectTo(dir.File("no/o.bin"), nullptr), TStreamWriteException);
}

TEST(CopyStream, CopiesTheRestAndClosesNothing)
{
    ByteList data(100);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i);
    auto from = TMemoryStream::Create(data);
    from->Seek(10);
    auto to = TMemoryStream::Create(ByteList{0xFF});
    // Moves behind the 0xFF, so that the copy is appended to it instead of overwriting it.
    to->Seek(1);
    // The 7 does not limit the copy: all 90 bytes from position 10 on arrive. 90 is no multiple of
    // 7 (12 * 7 = 84, 6 left), so a copy in pieces of 7 ends on a short one.
    CopyStream(from, to, 7);
    EXPECT_EQ(from->Pos(), 100);
    ByteList expected{0xFF};
    expected.insert(expected.end(), data.begin() + 10, data.end());
    EXPECT_EQ(to->Bytes(), expected);

    auto stalling = std::make_shared<TStallingStream>();
    stalling->Write("xy", 2);
    stalling->Seek(0);
    auto sink = TMemoryStream::Create();
    CopyStream(stalling, sink, 16);
    EXPECT_EQ(sink->Bytes(), (ByteList{'x', 'y'}));
}

TEST(CopyStream, CountedCopyTakesExactlyTheCount)
{
    ByteList data(60);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(200 - i);
    auto from = TMemoryStream::Create(data);
    auto to = TMemoryStream::Create();
    CopyStreamBytes(from, to, 50, 7);
    // 50 is 7 * 7 + 1, so reading a full last piece would have left the source at 56.
    EXPECT_EQ(from->Pos(), 50);
    EXPECT_EQ(to->Bytes(), ByteList(data.begin(), data.begin() + 50));
    // 10 bytes remain and 11 are asked for: a counted copy that runs short raises, where
    // CopyStream just ends.
    EXPECT_THROW(CopyStreamBytes(from, to, 11, 4), TStreamReadException);
}

} // namespace
