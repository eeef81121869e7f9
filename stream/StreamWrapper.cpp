// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "stream/Stream.h"

namespace cubestrip {

// Without an inner stream (after a TStreamStream's Close) the wrapper acts as
// a closed stream: nothing moves, seeks fail, and the TStream versions of the
// typed operations run over that.

int TStreamWrapper::SetStream(PStream stream)
{
    // The stream held before is dropped here without a Flush or Close, so a caller that needs
    // either must do it first. Null is a valid argument and leaves the wrapper with no inner
    // stream.
    _stream = std::move(stream);
    return 0;
}

// Reports the end when there is no inner stream, so a loop that reads until Eof stops.
int TStreamWrapper::Eof() { return _stream ? _stream->Eof() : 1; }

int64_t TStreamWrapper::Pos() { return _stream ? _stream->Pos() : 0; }

int64_t TStreamWrapper::Size() { return _stream ? _stream->Size() : 0; }

int64_t TStreamWrapper::Seek(int64_t pos) { return _stream ? _stream->Seek(pos) : -1; }

int TStreamWrapper::Flush()
{
    // The inner stream's result is not passed on: the caller gets 0 either way, and only an
    // exception thrown by the inner call reaches it.
    if (_stream)
        _stream->Flush();
    return 0;
}

int TStreamWrapper::Close()
{
    // The inner stream is closed but stays in _stream, so later calls still go to it and not to
    // the fallbacks.
    if (_stream)
        _stream->Close();
    return 0;
}

int TStreamWrapper::Read(void *buf, int count) { return _stream ? _stream->Read(buf, count) : 0; }

int TStreamWrapper::Write(const void *buf, int count) { return _stream ? _stream->Write(buf, count) : 0; }

// The whole operation goes to the inner stream, so its own override decides how the value is read.
// The fallback must be qualified with TStream::, since a plain ReadByte() would call this method
// again without end.
int TStreamWrapper::ReadByte() { return _stream ? _stream->ReadByte() : TStream::ReadByte(); }

int TStreamWrapper::WriteByte(int n)
{
    if (_stream)
        _stream->WriteByte(n);
    else
        TStream::WriteByte(n);
    return 0;
}

int TStreamWrapper::ReadShort() { return _stream ? _stream->ReadShort() : TStream::ReadShort(); }

int TStreamWrapper::WriteShort(int n)
{
    if (_stream)
        _stream->WriteShort(n);
    else
        TStream::WriteShort(n);
    return 0;
}

int TStreamWrapper::ReadInt() { return _stream ? _stream->ReadInt() : TStream::ReadInt(); }

int TStreamWrapper::WriteInt(int n)
{
    if (_stream)
        _stream->WriteInt(n);
    else
        TStream::WriteInt(n);
    return 0;
}

float TStreamWrapper::ReadFloat() { return _stream ? _stream->ReadFloat() : TStream::ReadFloat(); }

int TStreamWrapper::WriteFloat(float f)
{
    if (_stream)
        _stream->WriteFloat(f);
    else
        TStream::WriteFloat(f);
    return 0;
}

double TStreamWrapper::ReadDouble() { return _stream ? _stream->ReadDouble() : TStream::ReadDouble(); }

int TStreamWrapper::WriteDouble(double d)
{
    if (_stream)
        _stream->WriteDouble(d);
    else
        TStream::WriteDouble(d);
    return 0;
}

TString TStreamWrapper::ReadLine() { return _stream ? _stream->ReadLine() : TStream::ReadLine(); }

int TStreamWrapper::WriteLine(const TString &s)
{
    // Unlike the other typed writes, this one hands back the result of the call it makes.
    return _stream ? _stream->WriteLine(s) : TStream::WriteLine(s);
}

TString TStreamWrapper::ReadString(int count)
{
    return _stream ? _stream->ReadString(count) : TStream::ReadString(count);
}

int TStreamWrapper::WriteString(const TString &s)
{
    if (_stream)
        _stream->WriteString(s);
    else
        TStream::WriteString(s);
    return 0;
}

PObject TStreamWrapper::ReadObject() { return _stream ? _stream->ReadObject() : TStream::ReadObject(); }

int TStreamWrapper::WriteObject(const PObject &obj)
{
    if (_stream)
        _stream->WriteObject(obj);
    else
        TStream::WriteObject(obj);
    return 0;
}

std::shared_ptr<TStreamStream> TStreamStream::Create(PStream stream)
{
    auto wrapper = std::make_shared<TStreamStream>();
    // Create(nullptr) therefore gives a wrapper that behaves as closed from the start.
    wrapper->SetStream(std::move(stream));
    return wrapper;
}

int TStreamStream::Close()
{
    // Let go without closing: whoever opened the inner stream closes it.
    SetStream(nullptr);
    // A second Close only sets null again.
    return 0;
}

} // namespace cubestrip
