// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "stream/Stream.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <string>

namespace cubestrip {

// ---- TIO: what a stream without its own version of an operation does.

int TIO::Eof() { return Pos() == Size() ? 1 : 0; }

// With Size() giving 0, this default makes Eof() answer 0, not 1. A stream that overrides neither
// never reports its end that way, so readers must also stop when Read moves nothing.
int64_t TIO::Pos() { return -1; }

int64_t TIO::Size() { return 0; }

int64_t TIO::Seek(int64_t) { return -1; }

int TIO::Flush() { return 0; }

int TIO::Close() { return 0; }

// This is not a stream exception: ReadBytes and the typed reads let it pass through as it is,
// separate from the TStreamReadException they raise when the data runs out.
int TIO::Read(void *, int) { throw TRuntimeException(std::string_view("Stream is not readable")); }

int TIO::Write(const void *, int) { throw TRuntimeException(std::string_view("Stream is not writeable")); }

// ---- TStream: exact and typed transfers, all through Read and Write.

namespace {

// Numbers travel little-endian whatever the machine's own order.
uint64_t LoadLittle(const uint8_t *bytes, int count)
{
    // Starts at the last, most significant byte and shifts each earlier one in below it: 34 12
    // gives 0x12, then 0x1234.
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

// Keeps only the low count bytes of the value, lowest first: 0x1234 with count 2 becomes 34 12.
void StoreLittle(uint8_t *bytes, uint64_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// ReadString fills its text in pieces of this size, so that a count taken
// from untrusted data costs memory only as the bytes really arrive.
constexpr int kStringChunk = 64 * 1024;

constexpr int kMaxCount = std::numeric_limits<int>::max();
constexpr int kSkipScratch = 1024;
// Only a first reservation to save regrowth; longer lines still fit.
constexpr size_t kLineStart = 1024;

} // namespace

// Repeats Read until count bytes have arrived, since one Read may give fewer: a request for 10 may
// come as 4 and then 6. If the stream ends early, the bytes already taken stay consumed and sit in
// buf, and the position is not restored. A count of zero or less returns at once without calling
// Read.
int TStream::ReadBytes(void *buf, int count)
{
    auto *at = static_cast<uint8_t *>(buf);
    int wanted = count;
    while (wanted > 0) {
        int n = Read(at, wanted);
        if (n <= 0)
            throw TStreamReadException();
        wanted -= n;
        at += n;
    }
    return count;
}

// A short Write is continued from where it stopped. When one moves nothing this raises, but the
// bytes written before it stay in the stream.
int TStream::WriteBytes(const void *buf, int count)
{
    auto *at = static_cast<const uint8_t *>(buf);
    int wanted = count;
    while (wanted > 0) {
        int n = Write(at, wanted);
        if (n <= 0)
            throw TStreamWriteException();
        wanted -= n;
        at += n;
    }
    return count;
}

int TStream::SkipBytes(int count)
{
    // Reading instead of seeking keeps this working on streams that cannot seek.
    uint8_t scratch[kSkipScratch];
    int left = count;
    while (left > 0) {
        // The last piece is cut to what is left, so nothing past count is consumed: skipping 2500
        // reads 1024, 1024 and 452.
        int n = Read(scratch, std::min(left, kSkipScratch));
        if (n <= 0)
            throw TStreamReadException();
        left -= n;
    }
    return count;
}

int TStream::ReadByte()
{
    uint8_t b;
    ReadBytes(&b, 1);
    return b;
}

int TStream::WriteByte(int n)
{
    // Only the low 8 bits are kept: -1 is stored as FF and 300 as 44.
    uint8_t b = static_cast<uint8_t>(n);
    WriteBytes(&b, 1);
    return 0;
}

int TStream::ReadShort()
{
    uint8_t b[2];
    ReadBytes(b, 2);
    // The result is unsigned, 0 to 65535: FF FF reads as 65535, so a caller that wrote -1 must
    // convert it back itself.
    return static_cast<int>(LoadLittle(b, 2));
}

int TStream::WriteShort(int n)
{
    uint8_t b[2];
    // Higher bits are dropped without an error: 70000 is stored as 4464.
    StoreLittle(b, static_cast<uint32_t>(n), 2);
    WriteBytes(b, 2);
    return 0;
}

int TStream::ReadInt()
{
    uint8_t b[4];
    ReadBytes(b, 4);
    // Narrowing to 32 bits before the signed cast brings negative numbers back: FE FF FF FF gives
    // -2.
    return static_cast<int32_t>(static_cast<uint32_t>(LoadLittle(b, 4)));
}

int TStream::WriteInt(int n)
{
    uint8_t b[4];
    StoreLittle(b, static_cast<uint32_t>(n), 4);
    WriteBytes(b, 4);
    return 0;
}

int64_t TStream::ReadLong()
{
    uint8_t b[8];
    ReadBytes(b, 8);
    return static_cast<int64_t>(LoadLittle(b, 8));
}

int TStream::WriteLong(int64_t n)
{
    uint8_t b[8];
    StoreLittle(b, static_cast<uint64_t>(n), 8);
    WriteBytes(b, 8);
    return 0;
}

float TStream::ReadFloat()
{
    uint8_t b[4];
    ReadBytes(b, 4);
    // The bit pattern is reinterpreted, not converted as a number: 00 00 80 3F is 0x3F800000,
    // which is 1.0.
    return std::bit_cast<float>(static_cast<uint32_t>(LoadLittle(b, 4)));
}

int TStream::WriteFloat(float f)
{
    uint8_t b[4];
    StoreLittle(b, std::bit_cast<uint32_t>(f), 4);
    WriteBytes(b, 4);
    return 0;
}

double TStream::ReadDouble()
{
    uint8_t b[8];
    ReadBytes(b, 8);
    return std::bit_cast<double>(LoadLittle(b, 8));
}

int TStream::WriteDouble(double d)
{
    uint8_t b[8];
    StoreLittle(b, std::bit_cast<uint64_t>(d), 8);
    WriteBytes(b, 8);
    return 0;
}

// A line ends at a line feed, a 0 byte or the end of the stream, and the terminator is consumed
// but not returned. An empty result can therefore mean an empty line or no more data; the two look
// the same here.
TString TStream::ReadLine()
{
    // One byte per Read: nothing past the line end is taken from the stream.
    std::string bytes;
    bytes.reserve(kLineStart);
    for (;;) {
        uint8_t b;
        if (Read(&b, 1) != 1 || b == 0 || b == '\n')
            break;
        // Carriage returns are dropped wherever they stand, not just before the line feed.
        if (b != '\r')
            bytes.push_back(static_cast<char>(b));
    }
    return StringFromBytes(bytes);
}

// Unlike WriteString, this reports failure by returning 0 instead of raising, and it does not
// continue a short Write. Text already written stays in the stream when a later step fails.
int TStream::WriteLine(const TString &s)
{
    std::string bytes = BytesFromString(s);
    if (bytes.size() > static_cast<size_t>(kMaxCount))
        return 0;
    int size = static_cast<int>(bytes.size());
    // Empty text passes this test when Write returns 0 for a count of 0, and then only the line
    // end is written.
    if (Write(bytes.data(), size) != size)
        return 0;
    static const char kLineEnd[2] = {'\r', '\n'};
    return Write(kLineEnd, 2) == 2 ? 1 : 0;
}

// Takes exactly count bytes, zeros and line ends included, or raises through ReadBytes. A count of
// zero or less gives empty text.
TString TStream::ReadString(int count)
{
    std::string bytes;
    while (static_cast<int>(bytes.size()) < count) {
        // For a count of 100000 the pieces are 65536 and 34464 bytes.
        int chunk = std::min(count - static_cast<int>(bytes.size()), kStringChunk);
        size_t at = bytes.size();
        bytes.resize(at + chunk);
        ReadBytes(bytes.data() + at, chunk);
    }
    return StringFromBytes(bytes);
}

// No length or terminator is stored, so the reader must know the count to pass to ReadString.
int TStream::WriteString(const TString &s)
{
    std::string bytes = BytesFromString(s);
    for (size_t at = 0; at < bytes.size();) {
        int chunk = static_cast<int>(std::min<size_t>(bytes.size() - at, kMaxCount));
        WriteBytes(bytes.data() + at, chunk);
        at += chunk;
    }
    return 0;
}

// The thrown value is a std::string, so a handler for std::exception does not catch it.
PObject TStream::ReadObject() { throw std::string("Unable to read object"); }

int TStream::WriteObject(const PObject &) { throw std::string("Unable to write object"); }

// ---- Free-function forms.

int Eof(const PStream &s) { return s->Eof(); }
int64_t Pos(const PStream &s) { return s->Pos(); }
int64_t Size(const PStream &s) { return s->Size(); }
int64_t Seek(const PStream &s, int64_t pos) { return s->Seek(pos); }

// The method's own result is dropped; the free forms of Flush, Close and the number and string
// writes return 0 whatever it was.
int Flush(const PStream &s)
{
    s->Flush();
    return 0;
}

int Close(const PStream &s)
{
    s->Close();
    return 0;
}

int ReadByte(const PStream &s) { return s->ReadByte(); }
int ReadShort(const PStream &s) { return s->ReadShort(); }
int ReadInt(const PStream &s) { return s->ReadInt(); }
int64_t ReadLong(const PStream &s) { return s->ReadLong(); }
float ReadFloat(const PStream &s) { return s->ReadFloat(); }
double ReadDouble(const PStream &s) { return s->ReadDouble(); }

int WriteByte(const PStream &s, int n)
{
    s->WriteByte(n);
    return 0;
}

int WriteShort(const PStream &s, int n)
{
    s->WriteShort(n);
    return 0;
}

int WriteInt(const PStream &s, int n)
{
    s->WriteInt(n);
    return 0;
}

int WriteLong(const PStream &s, int64_t n)
{
    s->WriteLong(n);
    return 0;
}

int WriteFloat(const PStream &s, float f)
{
    s->WriteFloat(f);
    return 0;
}

int WriteDouble(const PStream &s, double d)
{
    s->WriteDouble(d);
    return 0;
}

TString ReadString(const PStream &s, int count) { return s->ReadString(count); }

int WriteString(const PStream &s, const TString &text)
{
    s->WriteString(text);
    return 0;
}

TString ReadLine(const PStream &s) { return s->ReadLine(); }
// The result is passed on here because it is the only sign that the line was not fully written.
int WriteLine(const PStream &s, const TString &text) { return s->WriteLine(text); }

} // namespace cubestrip
