// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "stream/OpenStream.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "runtime/Path.h"
#include "runtime/Platform.h"

namespace cubestrip {

namespace {

constexpr int kMaxCount = std::numeric_limits<int>::max();
constexpr int kReadAllStart = 1024;
constexpr std::u16string_view kFileProtocol = u"file";
constexpr std::u16string_view kProtocolSeparator = u"::";

// "file::NAME" names the file NAME, taken whole: a later "::" is part of
// the name, so any file can be named whatever it holds.
class TFileStreamFactory : public TStreamFactory {
  public:
    PStream CreateStream(const TSource &, const TString &protocol, const TString &path, int readable,
                         int writeable) override
    {
        if (protocol != kFileProtocol || path.empty())
            return nullptr;
        return TCStream::OpenFile(path, readable, writeable);
    }
};

// The one chain of the process, newest first, and its lock. Function-locals
// so that factories registered during static start-up find them ready. A
// factory's _succ is set before the factory is published and never changes
// after, so a walk needs the lock only to take the head.
struct TFactoryChain {
    std::mutex lock;
    PStreamFactory head = std::make_shared<TFileStreamFactory>();
};

TFactoryChain &Chain()
{
    static TFactoryChain chain;
    return chain;
}

// Each thread's own, as the load refusal is.
thread_local TString lastOpenFailure;

// Why a source gave no stream, from what the file system says of a name.
TString OpenFailureReason(const TSource &source, int writeable)
{
    if (!source.IsText())
        return source.Object() ? u"the source is neither a name nor a stream" : u"no source was given";
    const TString &name = source.Text();
    if (name.empty())
        return u"the name is empty";
    if (!IsPlainPath(name)) {
        if (const TString file = FileNameOf(name); !file.empty())
            return OpenFailureReason(TSource(file), writeable);
        const TString protocol = LowerCaseAscii(name.substr(0, name.find(kProtocolSeparator)));
        return u"no stream factory opens the protocol \"" + protocol + u"\"";
    }
    TString systemReason;
    switch (PathKind(name, &systemReason)) {
    case PATH_MISSING: return writeable ? u"cannot be created" : u"no such file";
    case PATH_FOLDER: return u"is a folder";
    case PATH_SOCKET: return u"is a socket";
    case PATH_REFUSED: return systemReason;
    case PATH_UNREADABLE: return writeable ? u"cannot be opened" : u"cannot be read: permission denied";
    default: return writeable ? u"cannot be opened for writing" : u"cannot be opened";
    }
}

PStream OpenOrRaiseRead(const TSource &source)
{
    PStream stream = ReadStream(source);
    if (!stream)
        throw TStreamReadException();
    return stream;
}

PStream OpenOrRaiseWrite(const TSource &target)
{
    PStream stream = WriteStream(target);
    if (!stream)
        throw TStreamWriteException();
    return stream;
}

// WriteBytes takes an int count; larger blocks go in pieces.
void WriteAll(const PStream &stream, const uint8_t *data, size_t size)
{
    for (size_t at = 0; at < size;) {
        int chunk = static_cast<int>(std::min<size_t>(size - at, kMaxCount));
        stream->WriteBytes(data + at, chunk);
        at += chunk;
    }
}

} // namespace

PStream TStreamFactory::CreateStream(const TSource &, const TString &, const TString &, int, int)
{
    throw TNullMethodException();
}

void RegisterStreamFactory(const PStreamFactory &factory)
{
    TFactoryChain &chain = Chain();
    std::lock_guard<std::mutex> hold(chain.lock);
    factory->_succ = chain.head;
    chain.head = factory;
}

PStreamFactory StreamFactoryChainHead()
{
    TFactoryChain &chain = Chain();
    std::lock_guard<std::mutex> hold(chain.lock);
    return chain.head;
}

namespace {

PStream OpenWithoutReason(const TSource &source, int readable, int writeable)
{
    // An open stream gets a fresh view whose Close leaves it open for its owner.
    if (PStream stream = source.Stream())
        return TStreamStream::Create(std::move(stream));

    const TString &text = source.Text();
    if (IsPlainPath(text))
        return TCStream::OpenFile(text, readable, writeable);
    TString protocol;
    TString path;
    if (!text.empty()) {
        const size_t split = text.find(u"::");
        protocol = LowerCaseAscii(text.substr(0, split));
        path = text.substr(split + 2);
    }
    for (PStreamFactory factory = StreamFactoryChainHead(); factory; factory = factory->_succ)
        if (PStream stream = factory->CreateStream(source, protocol, path, readable, writeable))
            return stream;
    return nullptr;
}

} // namespace

PStream OpenStream(const TSource &source, int readable, int writeable)
{
    lastOpenFailure.clear();
    PStream stream = OpenWithoutReason(source, readable, writeable);
    if (!stream)
        lastOpenFailure = OpenFailureReason(source, writeable);
    return stream;
}

TString LastOpenFailure() { return lastOpenFailure; }

TString FileNameOf(const TString &text)
{
    if (IsPlainPath(text))
        return text;
    const size_t split = text.find(kProtocolSeparator);
    if (LowerCaseAscii(text.substr(0, split)) != kFileProtocol)
        return TString();
    return text.substr(split + kProtocolSeparator.size());
}

PStream ReadStream(const TSource &source) { return OpenStream(source, 1, 0); }

PStream WriteStream(const TSource &source) { return OpenStream(source, 0, 1); }

std::vector<uint8_t> ReadAllBytes(const TSource &source)
{
    PStream stream = OpenOrRaiseRead(source);
    std::vector<uint8_t> bytes(kReadAllStart);
    size_t length = 0;
    while (!stream->Eof()) {
        if (length == bytes.size()) {
            // The result must stay addressable by int counts.
            if (bytes.size() >= static_cast<size_t>(kMaxCount))
                throw TStreamReadException();
            bytes.resize(std::min<size_t>(bytes.size() * 3 / 2, kMaxCount));
        }
        int n = stream->Read(bytes.data() + length, static_cast<int>(bytes.size() - length));
        // A Read that moves nothing before the end is a failure in mid-stream: keep what arrived.
        if (n <= 0)
            break;
        length += n;
    }
    stream->Close();
    bytes.resize(length);
    return bytes;
}

TString ReadAllText(const TSource &source)
{
    std::vector<uint8_t> bytes = ReadAllBytes(source);
    return StringFromBytes(std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()));
}

void WriteAllBytes(const TSource &target, const std::vector<uint8_t> &bytes)
{
    PStream stream = OpenOrRaiseWrite(target);
    WriteAll(stream, bytes.data(), bytes.size());
    stream->Close();
}

void WriteAllText(const TSource &target, const TString &text)
{
    PStream stream = OpenOrRaiseWrite(target);
    std::string bytes = BytesFromString(text);
    WriteAll(stream, reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    stream->Close();
}

PObject ReadObjectFrom(const TSource &source) { return OpenOrRaiseRead(source)->ReadObject(); }

void WriteObjectTo(const TSource &target, const PObject &obj) { OpenOrRaiseWrite(target)->WriteObject(obj); }

void CopyStream(const PStream &from, const PStream &to, int bufferSize)
{
    // A buffer below one byte could never move anything.
    std::vector<uint8_t> buffer(std::max(bufferSize, 1));
    int size = static_cast<int>(buffer.size());
    while (!from->Eof()) {
        int n = from->Read(buffer.data(), size);
        if (n <= 0)
            break;
        to->WriteBytes(buffer.data(), n);
    }
}

void CopyStreamBytes(const PStream &from, const PStream &to, int64_t count, int bufferSize)
{
    std::vector<uint8_t> buffer(std::max(bufferSize, 1));
    int64_t size = static_cast<int64_t>(buffer.size());
    while (count > 0) {
        int chunk = static_cast<int>(std::min(count, size));
        from->ReadBytes(buffer.data(), chunk);
        to->WriteBytes(buffer.data(), chunk);
        count -= chunk;
    }
}

} // namespace cubestrip
