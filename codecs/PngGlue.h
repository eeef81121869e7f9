// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <png.h>

#include <cstdint>
#include <exception>

#include "../runtime/Api.h"
#include "../stream/Stream.h"

namespace cubestrip {

// What one PNG operation shares with libpng's callbacks: all its state, so
// that operations never meet, on one thread or many. libpng carries it as its
// error and memory pointer; its I/O pointer stays null.
struct TPNGContext {
    // The stream the data callbacks read or write, held for the operation.
    PStream currentPNGStream;
    // An exception a data callback caught; it must not unwind through libpng,
    // so it waits here until libpng has been left.
    std::exception_ptr parked;
    // Largest single block libpng may take; 0 for no limit of our own.
    int64_t allocationLimit = 0;
    // libpng asked for more than the limit: a chunk longer than the rest of
    // the stream, which can only end in a short read.
    bool allocationRefused = false;
    // A block libpng or zlib asked for could not be had: memory ran out.
    bool memoryRanOut = false;
    // Bytes the reader already took from the stream that libpng must still
    // be given: its read callback serves them before the stream's own.
    const png_byte *replay = nullptr;
    png_size_t replayLeft = 0;
    // Rows of the image being written, the total of its progress reports.
    png_uint_32 rowsToWrite = 0;
    // libpng's text for the fatal error that ended the last step, cut to fit;
    // empty when none. A plain array: the error path leaves by longjmp.
    char errorMessage[128] = {};
};

// The context of the operation libpng works for; null when it has none.
TPNGContext *PNGContextOf(png_structp png);

// Fatal libpng errors ("PNG ERROR") jump back to the recovery point of the
// step in progress; nothing is printed and the message is not kept.
[[noreturn]] void PNGErrorHandler(png_structp png, png_const_charp message);
// Warnings are dropped.
void PNGWarningHandler(png_structp png, png_const_charp message);

// libpng's memory functions; the context travels as libpng's memory pointer.
png_voidp PNGMalloc(png_structp png, png_alloc_size_t size) noexcept;
void PNGFree(png_structp png, png_voidp block) noexcept;

// Told the size of every block PNGMalloc is asked for (within the limit);
// false refuses the block, as when memory runs out. None is set in the
// program; a test sets one to bound the memory a hostile file made libpng
// take, or to have memory run out. Returns the observer it replaces.
using TPNGAllocationObserver = bool (*)(png_alloc_size_t bytes);
TPNGAllocationObserver SetPNGAllocationObserver(TPNGAllocationObserver observer);

// libpng's data callbacks, working on the context's currentPNGStream (after
// its replay bytes, for reading). A stream exception is parked in the
// operation's TPNGContext and turned into a libpng error.
void StreamReadPNG(png_structp png, png_bytep data, png_size_t length) noexcept;
void StreamWritePNG(png_structp png, png_bytep data, png_size_t length) noexcept;
void StreamFlushPNG(png_structp png) noexcept;

// A piece of libpng work run under a recovery point. It may hold nothing that
// needs a destructor: a libpng error leaves it by longjmp.
using TPNGStep = void (*)(png_structp png, png_infop info, void *arg);

// Runs the step; 1 when it ran to its end, 0 when libpng failed ("PNG ERROR")
// or a callback parked an exception.
int RunPNGStep(png_structp png, png_infop info, TPNGStep step, void *arg) noexcept;

// Raises what a callback met during the operation: a parked exception
// unchanged, or TStreamReadException for a block the stream could not fill.
void RaiseCallbackFailure(const TPNGContext &context);

// Holds a stream in the context's currentPNGStream for one operation. On the
// way out, by any path, the stream is closed unless Close() already did it,
// and the slot is cleared.
class TPNGStreamSlot {
  public:
    TPNGStreamSlot(TPNGContext &context, PStream stream);
    ~TPNGStreamSlot();
    TPNGStreamSlot(const TPNGStreamSlot &) = delete;
    TPNGStreamSlot &operator=(const TPNGStreamSlot &) = delete;

    // Closes the stream now; what Close raises reaches the caller.
    void Close();

  private:
    TPNGContext &_context;
    bool _closed = false;
};

} // namespace cubestrip
