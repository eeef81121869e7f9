// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "stream/MemoryStream.h"
#include "stream/Stream.h"

using namespace cubestrip;

namespace {

using ByteList = std::vector<uint8_t>;

// A memory stream that moves at most one byte per Read and Write, so every
// exact transfer has to be put together from pieces. Counts its calls.
class TDripStream : public TMemoryStream {
  public:
    // Hides the base class's Create and hands out the stream ready for a test, with its data in
    // place and both counters at 0.
    static std::shared_ptr<TDripStream> Create(const ByteList &bytes)
    {
        auto stream = std::make_shared<TDripStream>();
        // The qualified call goes past this class's own Write, which would take one byte of the
        // list and drop the rest.
        stream->TMemoryStream::Write(bytes.data(), static_cast<int>(bytes.size()));
        // Writing left the position behind the data, so without this a test would start at the
        // end.
        stream->Seek(0);
        return stream;
    }

    int Read(void *buf, int count) override
    {
        ++reads;
        // Records the count the caller asked for, not the single byte it gets, so a test can see
        // how large a piece was requested.
        largestRead = std::max(largestRead, count);
        // The minimum cuts a count of 4 down to 1 but lets zero and negative counts through to the
        // base as they are.
        return TMemoryStream::Read(buf, std::min(count, 1));
    }
    int Write(const void *buf, int count) override { return TMemoryStream::Write(buf, std::min(count, 1)); }

    int reads = 0;
    int largestRead = 0;
};

// A memory stream that takes no more than `room` bytes in all.
class TFullStream : public TMemoryStream {
  public:
    explicit TFullStream(int room) : _room(room) {}
    int Write(const void *buf, int count) override
    {
        // With room 2 a write of 4 bytes passes 2 on, returns 2 and leaves room 0. A later write
        // then asks the base for 0 bytes.
        int n = TMemoryStream::Write(buf, std::min(count, _room));
        _room -= n;
        return n;
    }

  private:
    // Falls by what the base really took. Seeking back does not give room back, so overwriting
    // uses it up as well.
    int _room;
};

// Overrides nothing: every operation is TIO's or TStream's own.
class TBareStream : public TStream {};

// Counts Close calls, to tell closing apart from letting go.
class TCloseCounter : public TMemoryStream {
  public:
    // Does not call the base's Close, so counting has no effect on the data or the position.
    int Close() override
    {
        ++closes;
        return 0;
    }
    int closes = 0;
};

// The stream kinds that every exact and typed operation must work on.
enum class Kind { Memory, Drip, Wrapped };

// Gives a stream at position 0 over the bytes, whatever the kind. Wrapped puts a drip stream
// inside the wrapper, so forwarding is tested together with short transfers.
PStream MakeStream(Kind kind, const ByteList &bytes)
{
    switch (kind) {
    case Kind::Memory: return TMemoryStream::Create(bytes);
    case Kind::Drip: return TDripStream::Create(bytes);
    case Kind::Wrapped: return TStreamStream::Create(TDripStream::Create(bytes));
    }
    // Reached only by a value outside the enum, since each enumerator returns from the switch.
    return nullptr;
}

// Looks at the bytes that reached memory, past a wrapper if there is one. The kind must be the one
// the stream was made with, because the static casts check nothing, and a wrapped stream must
// still be attached: closing a TStreamStream sets _stream to null.
ByteList ContentOf(Kind kind, const PStream &stream)
{
    PStream inner = stream;
    if (kind == Kind::Wrapped)
        inner = std::static_pointer_cast<TStreamWrapper>(stream)->_stream;
    return std::static_pointer_cast<TMemoryStream>(inner)->Bytes();
}

// The results become part of test names, so they hold nothing but letters and must differ from one
// another.
std::string KindName(Kind kind)
{
    switch (kind) {
    case Kind::Memory: return "Memory";
    case Kind::Drip: return "OneBytePerRead";
    case Kind::Wrapped: return "Wrapped";
    }
    return "";
}

// A kind added here runs through the table suites and through Exact, and needs its own case in
// MakeStream and KindName, and in ContentOf if its bytes lie in an inner stream.
const Kind kKinds[] = {Kind::Memory, Kind::Drip, Kind::Wrapped};

// Test names for the suites that run a table of cases on every kind.
struct KindAndCaseName {
    // A template because the suites pair Kind with different case structs. It needs the kind first
    // in the tuple and a name member in the case, and gives names such as Memory_ByteFF.
    template <class Param> std::string operator()(const testing::TestParamInfo<Param> &info) const
    {
        return KindName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
    }
};

// Builds the cross product: three kinds and the eleven read cases make 33 tests.
template <class Case> auto EveryKindWith(const Case &cases)
{
    return testing::Combine(testing::ValuesIn(kKinds), testing::ValuesIn(cases));
}

// ---- Typed reads: hand-written little-endian bytes and their values.

struct ReadCase {
    const char *name;
    ByteList bytes;
    // One return type serves the whole table. A double holds each 32-bit integer and float
    // exactly, and the long cases use -1 and 2 to the power 32, which it also holds exactly.
    std::function<double(TStream &)> read;
    double expected;
};

// The low byte comes first, so 34 12 is 0x34 + 0x12 * 256 = 0x1234. ShortFFFFUnsigned gives 65535
// and not -1, so shorts are not sign-extended, while ints are signed. In LongHighWord the fifth
// byte counts 2 to the power 32, which shows up a lost or swapped upper half. FloatMinus2_5 is
// 0xC0200000: sign set, exponent 1, mantissa 1.25.
const ReadCase kReadCases[] = {
    {"ByteFF", {0xFF}, [](TStream &s) { return s.ReadByte(); }, 255},
    {"Short3412", {0x34, 0x12}, [](TStream &s) { return s.ReadShort(); }, 0x1234},
    {"ShortFFFFUnsigned", {0xFF, 0xFF}, [](TStream &s) { return s.ReadShort(); }, 65535},
    {"Int", {0x78, 0x56, 0x34, 0x12}, [](TStream &s) { return s.ReadInt(); }, 0x12345678},
    {"IntAllOnes", {0xFF, 0xFF, 0xFF, 0xFF}, [](TStream &s) { return s.ReadInt(); }, -1},
    {"IntLowest", {0x00, 0x00, 0x00, 0x80}, [](TStream &s) { return s.ReadInt(); }, -2147483648.0},
    {"LongAllOnes", ByteList(8, 0xFF), [](TStream &s) { return double(s.ReadLong()); }, -1},
    {"LongHighWord", {0, 0, 0, 0, 1, 0, 0, 0}, [](TStream &s) { return double(s.ReadLong()); }, 4294967296.0},
    {"FloatOne", {0x00, 0x00, 0x80, 0x3F}, [](TStream &s) { return s.ReadFloat(); }, 1.0},
    {"FloatMinus2_5", {0x00, 0x00, 0x20, 0xC0}, [](TStream &s) { return s.ReadFloat(); }, -2.5},
    {"DoubleMinus2_5", {0, 0, 0, 0, 0, 0, 0x04, 0xC0}, [](TStream &s) { return s.ReadDouble(); }, -2.5},
};

class TypedRead : public testing::TestWithParam<std::tuple<Kind, ReadCase>> {};

TEST_P(TypedRead, DecodesLittleEndianAndTakesOnlyItsBytes)
{
    const auto &[kind, c] = GetParam();
    ByteList bytes = c.bytes;
    bytes.push_back(0xAA); // must stay unread
    PStream s = MakeStream(kind, bytes);
    EXPECT_EQ(c.read(*s), c.expected);
    // A read of the wrong width, or one that fetched ahead, would leave the position elsewhere
    // even if the value came out right.
    EXPECT_EQ(s->Pos(), int(c.bytes.size()));
    EXPECT_EQ(s->ReadByte(), 0xAA);
}

INSTANTIATE_TEST_SUITE_P(AllKinds, TypedRead, EveryKindWith(kReadCases), KindAndCaseName());

// ---- Typed writes: each value and the bytes it must become.

struct WriteCase {
    const char *name;
    std::function<int(TStream &)> write;
    ByteList expected;
};

// Values too wide for their field lose their upper bits without an error: 0x12345 becomes 0x2345,
// stored as 45 23. Strings keep the low byte of each character, so U+0141 comes out as 0x41, the
// same byte as the letter A, and the string carries no length or terminator.
const WriteCase kWriteCases[] = {
    {"ByteKeepsLow8Bits", [](TStream &s) { return s.WriteByte(0x1FF); }, {0xFF}},
    {"ShortKeepsLow16Bits", [](TStream &s) { return s.WriteShort(0x12345); }, {0x45, 0x23}},
    {"Int", [](TStream &s) { return s.WriteInt(0x12345678); }, {0x78, 0x56, 0x34, 0x12}},
    {"IntNegative", [](TStream &s) { return s.WriteInt(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
    {"Long", [](TStream &s) { return s.WriteLong(0x0102030405060708); }, {8, 7, 6, 5, 4, 3, 2, 1}},
    {"FloatOne", [](TStream &s) { return s.WriteFloat(1.0f); }, {0x00, 0x00, 0x80, 0x3F}},
    {"DoubleMinus2_5", [](TStream &s) { return s.WriteDouble(-2.5); }, {0, 0, 0, 0, 0, 0, 0x04, 0xC0}},
    {"StringKeepsLowBytes", [](TStream &s) { return s.WriteString(u"A\u0141\u00E9"); }, {0x41, 0x41, 0xE9}},
    {"EmptyString", [](TStream &s) { return s.WriteString(u""); }, {}},
};

class TypedWrite : public testing::TestWithParam<std::tuple<Kind, WriteCase>> {};

TEST_P(TypedWrite, EncodesLittleEndianAndReturnsZero)
{
    const auto &[kind, c] = GetParam();
    PStream s = MakeStream(kind, {});
    // Zero means success here, unlike WriteLine, which returns 1. On the drip kinds it also shows
    // that a write of one byte out of several was carried on to the end.
    EXPECT_EQ(c.write(*s), 0);
    EXPECT_EQ(ContentOf(kind, s), c.expected);
    EXPECT_EQ(s->Pos(), int(c.expected.size()));
}

INSTANTIATE_TEST_SUITE_P(AllKinds, TypedWrite, EveryKindWith(kWriteCases), KindAndCaseName());

// ---- Exact transfers and their short ends.

// A short transfer is also a std::exception, whose what() is its text.
TEST(StreamExceptions, AreStandardExceptionsWithTheirText)
{
    PStream s = MakeStream(Kind::Memory, {0x01});
    try {
        s->ReadInt();
        // ADD_FAILURE notes the problem and goes on, so the checks below the try block still run.
        ADD_FAILURE() << "a short read raises";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "Error reading from stream");
        // Catching by reference to the standard base must keep the real type, otherwise a handler
        // could not tell a short read from other errors.
        EXPECT_NE(dynamic_cast<const TStreamReadException *>(&e), nullptr);
    }
    // Built without being thrown, so the text belongs to the object itself. Being const, it also
    // shows that what() and ToString() can be called on a const exception.
    const TStreamWriteException written;
    const std::exception &standard = written;
    EXPECT_STREQ(standard.what(), "Error writing to stream");
    EXPECT_EQ(written.ToString(), u"Error writing to stream");
}

class Exact : public testing::TestWithParam<Kind> {};

// Three bytes are too few for an int. They are consumed all the same, so the position ends at 3
// and a caller who wants them has to seek back.
TEST_P(Exact, ShortIntRaisesAtTheEndAndSeekBackRecovers)
{
    PStream s = MakeStream(GetParam(), {0x01, 0x02, 0x03});
    EXPECT_THROW(s->ReadInt(), TStreamReadException);
    EXPECT_EQ(s->Pos(), 3);
    EXPECT_EQ(s->Pos(), s->Size());
    EXPECT_EQ(s->Eof(), 1);
    EXPECT_EQ(s->Seek(0), 0);
    EXPECT_EQ(s->ReadShort(), 0x0201);
}

TEST_P(Exact, ShortReadLeavesTheArrivedBytesFirst)
{
    PStream s = MakeStream(GetParam(), {0x0A, 0x0B});
    uint8_t buf[4] = {0, 0, 0, 0};
    EXPECT_THROW(s->ReadBytes(buf, 4), TStreamReadException);
    EXPECT_EQ(buf[0], 0x0A);
    EXPECT_EQ(buf[1], 0x0B);
    // The places behind the arrived bytes keep what the caller had put there.
    EXPECT_EQ(buf[2], 0);
}

// Reads 1000 and skips 1500 of 3000 bytes, then checks byte 2500, whose value is 17500 modulo 256
// = 92. That leaves 499 bytes, so a skip of 500 raises after using them up. The pattern repeats
// after 256 bytes, so a smaller slip would show.
TEST_P(Exact, ReadsAndSkipsAcrossManyPieces)
{
    ByteList data(3000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7);
    PStream s = MakeStream(GetParam(), data);
    ByteList head(1000);
    EXPECT_EQ(s->ReadBytes(head.data(), 1000), 1000);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), data.begin()));
    EXPECT_EQ(s->SkipBytes(1500), 1500);
    EXPECT_EQ(s->Pos(), 2500);
    EXPECT_EQ(s->ReadByte(), uint8_t(2500 * 7));
    EXPECT_THROW(s->SkipBytes(500), TStreamReadException);
    EXPECT_EQ(s->Pos(), 3000);
}

TEST_P(Exact, ReadStringMapsBytesToCharactersAndRaisesWhenShort)
{
    PStream s = MakeStream(GetParam(), {0x41, 0x00, 0xFF, 0x42});
    EXPECT_EQ(s->ReadString(0), u"");
    // The length is given because the string holds a zero character, at which a plain literal
    // would end. A zero byte is data to ReadString, though it ends a line for ReadLine.
    EXPECT_EQ(s->ReadString(3), TString(u"A\0\u00FF", 3));
    // One byte is left of the two wanted. It is consumed before the exception, which puts the
    // position at 4.
    EXPECT_THROW(s->ReadString(2), TStreamReadException);
    EXPECT_EQ(s->Pos(), 4);
}

// The parameter is a bare Kind and not a tuple, so KindAndCaseName does not fit and the suite
// names its tests itself.
INSTANTIATE_TEST_SUITE_P(AllKinds, Exact, testing::ValuesIn(kKinds),
                         [](const auto &info) { return KindName(info.param); });

// A negative count comes back as it is, and the null buffer does no harm because the stream is not
// asked for anything: the read counter stays at 0.
TEST(ExactTransfer, CountOfZeroOrLessCallsNoRead)
{
    auto s = TDripStream::Create({1, 2, 3});
    EXPECT_EQ(s->ReadBytes(nullptr, 0), 0);
    EXPECT_EQ(s->ReadBytes(nullptr, -3), -3);
    EXPECT_EQ(s->SkipBytes(0), 0);
    EXPECT_EQ(s->reads, 0);
    EXPECT_EQ(s->Pos(), 0);
}

TEST(ExactTransfer, SkipAsksForAtMost1024BytesAtATime)
{
    auto s = TDripStream::Create(ByteList(5000));
    // The 5000 bytes are more than the skip needs, so it does not raise and the largest request is
    // the one thing under test.
    s->SkipBytes(4000);
    EXPECT_EQ(s->largestRead, 1024);
}

// The value goes out low byte first, so with room for two bytes 01 and 02 are in. They are not
// taken back when the write fails, and the position stays behind them.
TEST(ExactTransfer, ShortWriteRaisesWithTheTakenBytesInTheStream)
{
    auto s = std::make_shared<TFullStream>(2);
    EXPECT_THROW(s->WriteInt(0x04030201), TStreamWriteException);
    EXPECT_EQ(s->Bytes(), (ByteList{0x01, 0x02}));
    EXPECT_EQ(s->Pos(), 2);
    EXPECT_EQ(s->Seek(0), 0);
    EXPECT_EQ(s->ReadShort(), 0x0201);
}

// ---- Lines.

struct LineCase {
    const char *name;
    ByteList bytes;
    std::vector<TString> lines; // every ReadLine in turn; the last is at the end of the data
};

// A CR is dropped wherever it stands, so 61 0D 62 0A is the one line "ab". EmptyLines holds two
// empty lines, and its third result is the end of the data: an empty result alone does not tell
// the two apart. Bytes above 0x7F become the characters of the same number.
const LineCase kLineCases[] = {
    {"CrLf", {0x61, 0x62, 0x0D, 0x0A, 0x63, 0x64}, {u"ab", u"cd", u""}},
    {"LoneCrIsDropped", {0x61, 0x0D, 0x62, 0x0A}, {u"ab", u""}},
    {"ZeroEndsALine", {0x61, 0x00, 0x62}, {u"a", u"b", u""}},
    {"EmptyLines", {0x0A, 0x0D, 0x0A}, {u"", u"", u""}},
    {"HighBytesAreCharacters", {0xE9, 0xFF}, {u"\u00E9\u00FF", u""}},
    {"NoData", {}, {u""}},
};

class LineRead : public testing::TestWithParam<std::tuple<Kind, LineCase>> {};

// The last ReadLine of each case must return an empty string at the end of the data, not raise as
// the typed reads do.
TEST_P(LineRead, SplitsAtLfAndZero)
{
    const auto &[kind, c] = GetParam();
    PStream s = MakeStream(kind, c.bytes);
    for (const TString &line : c.lines)
        EXPECT_EQ(s->ReadLine(), line);
    EXPECT_EQ(s->Pos(), int(c.bytes.size()));
}

INSTANTIATE_TEST_SUITE_P(AllKinds, LineRead, EveryKindWith(kLineCases), KindAndCaseName());

TEST(Lines, TakesNothingPastTheLineEnd)
{
    auto s = TMemoryStream::Create(ByteList{0x61, 0x0A, 0x62});
    EXPECT_EQ(s->ReadLine(), u"a");
    // The position is behind the LF but not behind the following byte. If ReadLine fetched ahead,
    // a typed read after it would miss data.
    EXPECT_EQ(s->Pos(), 2);
}

TEST(Lines, LongLineComesBackWhole)
{
    ByteList bytes(5000, 0x7A);
    bytes.push_back(0x0A);
    auto s = TMemoryStream::Create(bytes);
    EXPECT_EQ(s->ReadLine(), TString(5000, u'z'));
}

// WriteLine returns 1 when everything was taken, the reverse of the typed writes' 0. An empty text
// still gives CR LF, and U+0141 is cut to 0x41 as in WriteString.
TEST(Lines, AppendsCrLfAndSaysWhetherAllWasTaken)
{
    auto s = TMemoryStream::Create();
    EXPECT_EQ(s->WriteLine(u"x"), 1);
    EXPECT_EQ(s->WriteLine(u""), 1);
    EXPECT_EQ(s->WriteLine(u"\u0141"), 1);
    EXPECT_EQ(s->Bytes(), (ByteList{0x78, 0x0D, 0x0A, 0x0D, 0x0A, 0x41, 0x0D, 0x0A}));
}

// The drip stream takes one of two bytes, so WriteLine gives up at once with 0 and sends no line
// end. With room for three, the text and the CR get in and the LF does not, which is also a 0.
// Neither case raises.
TEST(Lines, ShortWriteIsNotRetriedAndSkipsTheLineEnd)
{
    auto drip = TDripStream::Create({});
    EXPECT_EQ(drip->WriteLine(u"ab"), 0);
    EXPECT_EQ(drip->Bytes(), (ByteList{0x61}));

    auto full = std::make_shared<TFullStream>(3);
    EXPECT_EQ(full->WriteLine(u"ab"), 0);
    EXPECT_EQ(full->Bytes(), (ByteList{0x61, 0x62, 0x0D}));
}

// ---- What TIO and TStream do when a stream type brings nothing of its own.

TEST(BareStream, ReadAndWriteRaiseRuntimeErrors)
{
    auto s = std::make_shared<TBareStream>();
    uint8_t b = 0;
    try {
        s->Read(&b, 1);
        // FAIL leaves the test at once, so Write is not tried if Read returned normally.
        FAIL() << "Read did not raise";
    } catch (const TRuntimeException &e) {
        EXPECT_EQ(e.Message(), u"Stream is not readable");
    }
    try {
        s->Write(&b, 1);
        FAIL() << "Write did not raise";
    } catch (const TRuntimeException &e) {
        EXPECT_EQ(e.Message(), u"Stream is not writeable");
    }
    // The runtime error passes through the exact transfers unchanged.
    EXPECT_THROW(s->ReadByte(), TRuntimeException);
}

// Pos and Seek report -1 while the others report 0. Eof is 0 even though Size is 0, so a loop that
// waits for Eof would not end on such a stream.
TEST(BareStream, HasNoPositionAndDoesNothing)
{
    auto s = std::make_shared<TBareStream>();
    EXPECT_EQ(s->Pos(), -1);
    EXPECT_EQ(s->Size(), 0);
    EXPECT_EQ(s->Eof(), 0);
    EXPECT_EQ(s->Seek(0), -1);
    EXPECT_EQ(s->Flush(), 0);
    EXPECT_EQ(s->Close(), 0);
}

// Uses a working memory stream to show that this type does not support objects either. What is
// thrown is a std::string, which a handler for std::exception does not catch. The position of 0
// shows that nothing was read or written first.
TEST(BareStream, ObjectsAlwaysRaiseTheirText)
{
    auto s = TMemoryStream::Create(ByteList{1, 2, 3});
    try {
        s->ReadObject();
        FAIL() << "ReadObject did not raise";
    } catch (const std::string &text) {
        EXPECT_EQ(text, "Unable to read object");
    }
    try {
        s->WriteObject(s);
        FAIL() << "WriteObject did not raise";
    } catch (const std::string &text) {
        EXPECT_EQ(text, "Unable to write object");
    }
    EXPECT_EQ(s->Pos(), 0);
}

// One handler for TStreamException catches both kinds of short transfer, but a handler for
// TRuntimeException catches neither.
TEST(StreamExceptions, TextsAndFamily)
{
    static_assert(std::is_base_of_v<TStreamException, TStreamReadException>);
    static_assert(std::is_base_of_v<TStreamException, TStreamWriteException>);
    static_assert(!std::is_base_of_v<TRuntimeException, TStreamException>);
    EXPECT_EQ(TStreamReadException().ToString(), u"Error reading from stream");
    EXPECT_EQ(TStreamWriteException().ToString(), u"Error writing to stream");
}

// ---- Wrappers.

TEST(Wrapper, ForwardsAndItsCloseClosesTheInner)
{
    auto inner = std::make_shared<TCloseCounter>();
    inner->Write("\x01\x02\x03\x04\x05", 5);
    inner->Seek(0);
    auto w = std::make_shared<TStreamWrapper>();
    EXPECT_EQ(w->SetStream(inner), 0);
    EXPECT_EQ(w->ReadShort(), 0x0201);
    EXPECT_EQ(inner->Pos(), 2);
    EXPECT_EQ(w->Size(), 5);
    EXPECT_EQ(w->Seek(4), 4);
    // At position 4 of 5 the first byte overwrites the 5 and the second makes the stream grow,
    // which gives 1, 2, 3, 4, 6, 7.
    EXPECT_EQ(w->WriteShort(0x0706), 0);
    EXPECT_EQ(inner->Bytes(), (ByteList{1, 2, 3, 4, 6, 7}));
    EXPECT_EQ(w->Close(), 0);
    EXPECT_EQ(inner->closes, 1);
}

// A use count of 1 means that only the test's own pointer is left: the first stream is let go when
// it is replaced, the second when the wrapper is destroyed. Whoever set the stream stays
// responsible for closing it.
TEST(Wrapper, SetStreamAndDestructionLetGoWithoutClosing)
{
    auto first = std::make_shared<TCloseCounter>();
    auto second = std::make_shared<TCloseCounter>();
    {
        auto w = std::make_shared<TStreamWrapper>();
        w->SetStream(first);
        w->SetStream(second);
        EXPECT_EQ(first.use_count(), 1);
    }
    EXPECT_EQ(second.use_count(), 1);
    EXPECT_EQ(first->closes, 0);
    EXPECT_EQ(second->closes, 0);
}

// Close on a TStreamStream differs from Close on the plain wrapper: it drops the inner stream
// without closing it. The inner position stays at 2, so its owner carries on with the third byte.
TEST(Wrapper, StreamStreamCloseDetachesAtTheReachedPosition)
{
    auto inner = std::make_shared<TCloseCounter>();
    inner->Write("abcdef", 6);
    inner->Seek(0);
    auto w = TStreamStream::Create(inner);
    EXPECT_EQ(w->ReadString(2), u"ab");
    EXPECT_EQ(w->Close(), 0);
    EXPECT_EQ(inner->closes, 0);
    EXPECT_EQ(w->_stream, nullptr);
    EXPECT_EQ(inner->Pos(), 2);
    EXPECT_EQ(inner->ReadByte(), 'c');

    // Detached, the wrapper behaves as a closed stream.
    uint8_t b;
    EXPECT_EQ(w->Read(&b, 1), 0);
    EXPECT_EQ(w->Write(&b, 1), 0);
    EXPECT_EQ(w->Seek(0), -1);
    EXPECT_EQ(w->Eof(), 1);
    // Plain reads return 0 on a detached wrapper, but an exact read that gets nothing counts as
    // short and raises.
    EXPECT_THROW(w->ReadByte(), TStreamReadException);
    EXPECT_EQ(w->ReadLine(), u"");
}

// ---- Free-function forms forward to the methods.

TEST(FreeFunctions, RoundTripThroughTheForms)
{
    PStream s = TMemoryStream::Create();
    EXPECT_EQ(WriteByte(s, 0x1AB), 0);
    EXPECT_EQ(WriteShort(s, 0xBEEF), 0);
    EXPECT_EQ(WriteInt(s, -5), 0);
    EXPECT_EQ(WriteLong(s, -6), 0);
    EXPECT_EQ(WriteFloat(s, 0.5f), 0);
    EXPECT_EQ(WriteDouble(s, 0.25), 0);
    EXPECT_EQ(WriteString(s, u"hi"), 0);
    EXPECT_EQ(WriteLine(s, u"there"), 1);
    EXPECT_EQ(Pos(s), 1 + 2 + 4 + 8 + 4 + 8 + 2 + 7);
    EXPECT_EQ(Size(s), Pos(s));
    EXPECT_EQ(Eof(s), 1);
    EXPECT_EQ(Seek(s, 0), 0);
    EXPECT_EQ(ReadByte(s), 0xAB);
    EXPECT_EQ(ReadShort(s), 0xBEEF);
    EXPECT_EQ(ReadInt(s), -5);
    EXPECT_EQ(ReadLong(s), -6);
    EXPECT_EQ(ReadFloat(s), 0.5f);
    EXPECT_EQ(ReadDouble(s), 0.25);
    EXPECT_EQ(ReadString(s, 2), u"hi");
    EXPECT_EQ(ReadLine(s), u"there");
    EXPECT_EQ(Flush(s), 0);
    EXPECT_EQ(Close(s), 0);
}

// ---- The memory stream itself.

TEST(MemoryStream, SeekStaysInsideTheData)
{
    auto s = TMemoryStream::Create("abcd", 4);
    EXPECT_EQ(s->Seek(2), 2);
    EXPECT_EQ(s->Seek(-1), 2);
    EXPECT_EQ(s->Seek(5), 2);
    EXPECT_EQ(s->Seek(4), 4);
    EXPECT_EQ(s->Eof(), 1);
    uint8_t b;
    EXPECT_EQ(s->Read(&b, 1), 0);
}

TEST(MemoryStream, WritesOverwriteThenGrow)
{
    auto s = TMemoryStream::Create(ByteList{1, 2, 3});
    s->Seek(2);
    // Writing three bytes at position 2 of 3 replaces one and appends two, so the size becomes 5.
    EXPECT_EQ(s->Write("\x09\x08\x07", 3), 3);
    EXPECT_EQ(s->Bytes(), (ByteList{1, 2, 9, 8, 7}));
    EXPECT_EQ(s->Size(), 5);
    EXPECT_EQ(s->Pos(), 5);
    uint8_t buf[8];
    s->Seek(1);
    // A plain Read may come back short: from position 1 there are 4 bytes for the 8 asked for, and
    // that is no error.
    EXPECT_EQ(s->Read(buf, 8), 4);
}

} // namespace
