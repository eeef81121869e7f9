// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "../runtime/Api.h"
#include "../runtime/Result.h"
#include "PixmapLoader.h"

namespace cubestrip {

// What one reader made of the data at the stream's position: not its format
// (the next reader may try), its format but refused for a reason, or the
// value. A refusal because the data ran out keeps the stream's exception,
// which the loader's entry points raise again once the reason is recorded.
template <class T> class [[nodiscard]] TReadResult {
  public:
    static TReadResult NotMine() { return TReadResult(); }
    static TReadResult EndedEarly(TFailure refusal, std::exception_ptr cause)
    {
        TReadResult result(std::move(refusal));
        result._cause = std::move(cause);
        return result;
    }
    TReadResult(TResult<T> claim) : _claim(std::move(claim)) {}
    TReadResult(TFailure refusal) : _claim(TResult<T>(std::move(refusal))) {}
    TReadResult(T value) : _claim(TResult<T>(std::move(value))) {}

    // Whether the data is in this reader's format, read or refused.
    bool IsMine() const { return _claim.has_value(); }
    explicit operator bool() const { return _claim && bool(*_claim); }
    T &operator*() { return **_claim; }
    const T &operator*() const { return **_claim; }
    const T *operator->() const { return &**_claim; }
    // Only for a refusal: why, and the stream exception behind it (or null).
    const TString &Reason() const { return _claim->Reason(); }
    const std::exception_ptr &Cause() const { return _cause; }

  private:
    TReadResult() = default;

    std::optional<TResult<T>> _claim; // empty: not this reader's format
    std::exception_ptr _cause;
};

struct CUBESTRIP_API TImageSize {
    int width = 0;
    int height = 0;
};

// The pixmap an image's pixels go into.
struct CUBESTRIP_API TPixmapShape {
    int width = 0;
    int height = 0;
    int format = 0;
};

// One format's way of reading one image, in the steps TImageLoader takes in
// order. An object serves one read and may keep what a step found for the
// next; it borrows the stream, reads it forward only and never closes it.
class CUBESTRIP_API TImageReader {
  public:
    virtual ~TImageReader() = default;

    // Begins the reason given when the data runs out: "BMP data ends early".
    virtual const char *FormatName() const = 0;
    // Reads as far as it takes to tell whether the data is this format.
    // Running out of data here means it is not.
    virtual bool Recognise(const PStream &stream) = 0;
    // Reads the rest of the header and checks it, against the format and
    // against what the stream still holds: the pixmap the pixels need, or why
    // the image is refused.
    virtual TResult<TPixmapShape> ReadHeader(const PStream &stream) = 0;
    // The size a load would give, for the probe, reading no pixel data. By
    // default the size ReadHeader gives; a format whose full header check
    // reads further overrides it.
    virtual TResult<TImageSize> ProbeHeader(const PStream &stream);
    // Decodes the pixels into pixmap: fresh, zero-filled, of the shape
    // ReadHeader gave.
    virtual TStatus ReadPixels(const PStream &stream, TPixmap &pixmap) = 0;
};

// A loader whose reads all take the same steps: recognise, check the header,
// allocate, decode. No memory is taken for pixels before the header passes
// every check. A format gives only its reader.
class CUBESTRIP_API TImageLoader : public TPixmapLoader {
  public:
    // The image, null when the data is not this format or is refused. The
    // reason for a refusal is recorded (see RecordLoadRefusal); data that
    // runs out raises its TStreamReadException, as any other exception
    // passes through.
    PPixmap LoadPixmap(const PStream &stream) final;
    // 1 with the size when the header passes, 0 otherwise; records nothing.
    int ProbeSize(const PStream &stream, int *width, int *height) final;

    // The same as values and reasons; data that runs out after the format
    // was recognised is a refusal here, with its exception as the cause.
    TReadResult<PPixmap> Read(const PStream &stream) const;
    TReadResult<TImageSize> Probe(const PStream &stream) const;

  protected:
    virtual std::unique_ptr<TImageReader> NewReader() const = 0;
};

} // namespace cubestrip
