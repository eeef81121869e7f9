// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

// Inside the library only: not installed.

#include <cstddef>
#include <cstdint>
#include <cstdio> // jpeglib.h wants FILE and size_t first
#include <exception>

#include <csetjmp>
#include <jerror.h>
#include <jpeglib.h>

#include "../runtime/Api.h"
#include "../stream/Stream.h"

namespace cubestrip {

// How a step under libjpeg ended.
enum TJPEGStop {
    JPEG_STOP_NONE,     // the step ran to its end
    JPEG_STOP_ERROR,    // libjpeg's fatal error; msg_code and message say which
    JPEG_STOP_WARNING,  // libjpeg warned: damaged data is refused, never decoded around
    JPEG_STOP_DATA_END, // the stream ran out
    JPEG_STOP_CALLBACK, // a stream call raised; the exception is parked
    JPEG_STOP_SCANS,    // more scans than any real image has
};

// Everything one JPEG read shares with libjpeg's callbacks, which find it as
// the decompress structure's client_data; nothing is shared between reads.
struct TJPEGContext {
    TJPEGContext();
    ~TJPEGContext();
    TJPEGContext(const TJPEGContext &) = delete;
    TJPEGContext &operator=(const TJPEGContext &) = delete;

    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    jpeg_source_mgr source{};
    jpeg_progress_mgr progress{};
    // Whether jpeg_create_decompress got its memory.
    bool created = false;

    // The stream libjpeg reads, held for the read; the bytes already taken
    // from it to recognise the format are served first.
    PStream stream;
    const JOCTET *replay = nullptr;
    size_t replayLeft = 0;

    // The recovery point of the step in progress, and why it was taken.
    std::jmp_buf recovery;
    TJPEGStop stop = JPEG_STOP_NONE;
    // libjpeg's text for the error or warning that ended the step.
    char message[JMSG_LENGTH_MAX] = {};
    // A stream exception met by the source callbacks; it must not unwind
    // through libjpeg, so it waits here until libjpeg has been left.
    std::exception_ptr parked;
    // Scans beyond this end the read.
    int maxScans = 0;

    // Bytes libjpeg reads from: filled from the stream a block at a time.
    JOCTET buffer[64 * 1024];
};

// A piece of libjpeg work run under the context's recovery point. It may hold
// nothing that needs a destructor: an error leaves it by longjmp.
using TJPEGStep = void (*)(TJPEGContext &context, void *arg);

// Runs the step; JPEG_STOP_NONE when it ran to its end, else why it stopped.
TJPEGStop RunJPEGStep(TJPEGContext &context, TJPEGStep step, void *arg) noexcept;

} // namespace cubestrip
