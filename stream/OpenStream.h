// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../runtime/Api.h"
#include "Stream.h"

namespace cubestrip {

// What a caller hands to OpenStream: a path or protocol "::" path, an open
// stream, any other object, or nothing.
class CUBESTRIP_API TSource {
  public:
    TSource() = default;
    TSource(std::nullptr_t) {}
    TSource(TString text) : _text(std::move(text)), _isText(true) {}
    TSource(const char16_t *text) : _text(text), _isText(true) {}
    // Bytes map one to one onto characters, as arguments and file names do.
    TSource(std::string_view bytes) : _text(StringFromBytes(bytes)), _isText(true) {}
    TSource(const std::string &bytes) : TSource(std::string_view(bytes)) {}
    TSource(const char *bytes) : TSource(std::string_view(bytes)) {}
    template <class T> TSource(std::shared_ptr<T> object) : _object(std::move(object)) {}

    bool IsText() const { return _isText; }
    // The text, or empty when the source is not a string.
    const TString &Text() const { return _text; }
    const PObject &Object() const { return _object; }
    // The source as a stream, or null when it is not one.
    PStream Stream() const { return std::dynamic_pointer_cast<TStream>(_object); }

  private:
    TString _text;
    bool _isText = false;
    PObject _object;
};

// Base of the stream factories. Register with RegisterStreamFactory; the
// chain is process-wide and newest first.
class CUBESTRIP_API TStreamFactory : public TObject {
  public:
    virtual PStream CreateStream(const TSource &source, const TString &protocol, const TString &path,
                                 int readable, int writeable);

    std::shared_ptr<TStreamFactory> _succ;
};

using PStreamFactory = std::shared_ptr<TStreamFactory>;

// Links the factory in at the head of the chain; safe while other threads
// open streams.
CUBESTRIP_API void RegisterStreamFactory(const PStreamFactory &factory);
CUBESTRIP_API PStreamFactory StreamFactoryChainHead();

// Null when the source cannot be opened; LastOpenFailure then says why.
CUBESTRIP_API PStream OpenStream(const TSource &source, int readable, int writeable);
CUBESTRIP_API PStream ReadStream(const TSource &source);
CUBESTRIP_API PStream WriteStream(const TSource &source);
// Why this thread's last OpenStream, ReadStream or WriteStream gave null, in
// a short sentence about the name ("no such file", "is a folder"); empty
// after one that opened.
CUBESTRIP_API TString LastOpenFailure();

// The file a name stands for: a plain path itself, "file::NAME" its NAME
// (the factory at the bottom of every chain opens those); empty for any
// other name.
CUBESTRIP_API TString FileNameOf(const TString &text);

// Whole-stream conveniences; raise TStreamReadException / TStreamWriteException
// when the source cannot be opened.
CUBESTRIP_API std::vector<uint8_t> ReadAllBytes(const TSource &source);
CUBESTRIP_API TString ReadAllText(const TSource &source);
CUBESTRIP_API void WriteAllBytes(const TSource &target, const std::vector<uint8_t> &bytes);
CUBESTRIP_API void WriteAllText(const TSource &target, const TString &text);
CUBESTRIP_API PObject ReadObjectFrom(const TSource &source);
CUBESTRIP_API void WriteObjectTo(const TSource &target, const PObject &obj);
CUBESTRIP_API void CopyStream(const PStream &from, const PStream &to, int bufferSize);
CUBESTRIP_API void CopyStreamBytes(const PStream &from, const PStream &to, int64_t count, int bufferSize);

} // namespace cubestrip
