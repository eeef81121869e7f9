// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>

#include "../runtime/Api.h"
#include "../runtime/Object.h"
#include "StreamExceptions.h"

namespace cubestrip {

enum : int { MODE_READ = 1, MODE_WRITE = 2 };

// Base of all streams. Positions and sizes are 64-bit, so files past 2 GiB
// are served; counts of one transfer stay ints. Pos() == -1 means the stream
// cannot seek.
class CUBESTRIP_API TIO : public TObject {
  public:
    virtual int Eof();
    virtual int64_t Pos();
    virtual int64_t Size();
    virtual int64_t Seek(int64_t pos);
    virtual int Flush();
    virtual int Close();
    // Move at most count bytes; 0 means nothing more can move now. Never raise
    // a stream exception.
    virtual int Read(void *buf, int count);
    virtual int Write(const void *buf, int count);
};

// Exact and typed transfers built on Read and Write; numbers little-endian.
class CUBESTRIP_API TStream : public TIO {
  public:
    virtual int ReadBytes(void *buf, int count);
    virtual int WriteBytes(const void *buf, int count);
    virtual int SkipBytes(int count);
    virtual int ReadByte();
    virtual int WriteByte(int n);
    virtual int ReadShort();
    virtual int WriteShort(int n);
    virtual int ReadInt();
    virtual int WriteInt(int n);
    virtual int64_t ReadLong();
    virtual int WriteLong(int64_t n);
    virtual float ReadFloat();
    virtual int WriteFloat(float f);
    virtual double ReadDouble();
    virtual int WriteDouble(double d);
    virtual TString ReadLine();
    virtual int WriteLine(const TString &s);
    virtual TString ReadString(int count);
    virtual int WriteString(const TString &s);
    // Always raise the plain strings "Unable to read object" / "Unable to write object".
    virtual PObject ReadObject();
    virtual int WriteObject(const PObject &obj);
};

using PStream = std::shared_ptr<TStream>;

// Closes the stream on every way out of a scope, an escaping error included.
class CUBESTRIP_API TStreamCloser {
  public:
    explicit TStreamCloser(PStream stream) : _stream(std::move(stream)) {}
    ~TStreamCloser()
    {
        if (_stream)
            _stream->Close();
    }
    TStreamCloser(const TStreamCloser &) = delete;
    TStreamCloser &operator=(const TStreamCloser &) = delete;

  private:
    PStream _stream;
};

// A stream over one buffered file of the platform. Keeps no buffer of its own.
class CUBESTRIP_API TCStream : public TStream {
  public:
    TCStream() = default;
    // The handle has one owner: a copy would close it twice.
    TCStream(const TCStream &) = delete;
    TCStream &operator=(const TCStream &) = delete;
    ~TCStream() override;

    static std::shared_ptr<TCStream> OpenFile(const TString &path, int readable, int writeable);
    static std::shared_ptr<TCStream> CreateWithCStream(FILE *cstream, int mode);

    int64_t Pos() override;
    int64_t Size() override;
    int64_t Seek(int64_t pos) override;
    int Flush() override;
    int Close() override;
    int Read(void *buf, int count) override;
    int Write(const void *buf, int count) override;

    int64_t _pos = 0;
    int64_t _size = 0;
    FILE *_cstream = nullptr; // owned: closed by Close() or the destructor
    int _mode = 0;
    int _lastTransfer = 0; // MODE_READ or MODE_WRITE since the last seek
};

// Forwards every operation to an inner stream, shared with other holders.
class CUBESTRIP_API TStreamWrapper : public TStream {
  public:
    int SetStream(PStream stream);

    int Eof() override;
    int64_t Pos() override;
    int64_t Size() override;
    int64_t Seek(int64_t pos) override;
    int Flush() override;
    int Close() override;
    int Read(void *buf, int count) override;
    int Write(const void *buf, int count) override;
    int ReadByte() override;
    int WriteByte(int n) override;
    int ReadShort() override;
    int WriteShort(int n) override;
    int ReadInt() override;
    int WriteInt(int n) override;
    float ReadFloat() override;
    int WriteFloat(float f) override;
    double ReadDouble() override;
    int WriteDouble(double d) override;
    TString ReadLine() override;
    int WriteLine(const TString &s) override;
    TString ReadString(int count) override;
    int WriteString(const TString &s) override;
    PObject ReadObject() override;
    int WriteObject(const PObject &obj) override;

    PStream _stream;
};

// A wrapper whose Close lets go of the inner stream without closing it.
class CUBESTRIP_API TStreamStream : public TStreamWrapper {
  public:
    static std::shared_ptr<TStreamStream> Create(PStream stream);
    int Close() override;
};

// Free-function forms: take the stream first and call the method.
CUBESTRIP_API int Eof(const PStream &s);
CUBESTRIP_API int64_t Pos(const PStream &s);
CUBESTRIP_API int64_t Size(const PStream &s);
CUBESTRIP_API int64_t Seek(const PStream &s, int64_t pos);
CUBESTRIP_API int Flush(const PStream &s);
CUBESTRIP_API int Close(const PStream &s);
CUBESTRIP_API int ReadByte(const PStream &s);
CUBESTRIP_API int ReadShort(const PStream &s);
CUBESTRIP_API int ReadInt(const PStream &s);
CUBESTRIP_API int64_t ReadLong(const PStream &s);
CUBESTRIP_API float ReadFloat(const PStream &s);
CUBESTRIP_API double ReadDouble(const PStream &s);
CUBESTRIP_API int WriteByte(const PStream &s, int n);
CUBESTRIP_API int WriteShort(const PStream &s, int n);
CUBESTRIP_API int WriteInt(const PStream &s, int n);
CUBESTRIP_API int WriteLong(const PStream &s, int64_t n);
CUBESTRIP_API int WriteFloat(const PStream &s, float f);
CUBESTRIP_API int WriteDouble(const PStream &s, double d);
CUBESTRIP_API TString ReadString(const PStream &s, int count);
CUBESTRIP_API int WriteString(const PStream &s, const TString &text);
CUBESTRIP_API TString ReadLine(const PStream &s);
CUBESTRIP_API int WriteLine(const PStream &s, const TString &text);

} // namespace cubestrip
