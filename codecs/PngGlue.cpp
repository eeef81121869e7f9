// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "codecs/PngGlue.h"

#include <atomic>
#include <climits>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace cubestrip {

namespace {

// Parks the exception being handled so that libpng can be left by its own
// error path first.
void Park(png_structp png) noexcept
{
    if (TPNGContext *context = PNGContextOf(png))
        context->parked = std::current_exception();
}

// ReadBytes and WriteBytes take int counts; libpng's are size_t.
constexpr png_size_t kMaxPiece = INT_MAX;

// Read by every allocation, on any thread.
std::atomic<TPNGAllocationObserver> allocationObserver{nullptr};

} // namespace

TPNGContext *PNGContextOf(png_structp png) { return static_cast<TPNGContext *>(png_get_error_ptr(png)); }

void PNGErrorHandler(png_structp png, png_const_charp message)
{
    if (TPNGContext *context = PNGContextOf(png)) {
        std::strncpy(context->errorMessage, message ? message : "", sizeof context->errorMessage - 1);
        context->errorMessage[sizeof context->errorMessage - 1] = 0;
    }
    png_longjmp(png, 1);
}

void PNGWarningHandler(png_structp, png_const_charp) {}

png_voidp PNGMalloc(png_structp png, png_alloc_size_t size) noexcept
{
    auto *context = static_cast<TPNGContext *>(png_get_mem_ptr(png));
    if (context && context->allocationLimit > 0 && size > uint64_t(context->allocationLimit)) {
        context->allocationRefused = true;
        return nullptr; // libpng treats it as memory it cannot have
    }
    const TPNGAllocationObserver observer = allocationObserver.load();
    void *block = observer && !observer(size) ? nullptr : std::malloc(size);
    if (!block && context)
        context->memoryRanOut = true;
    return block;
}

TPNGAllocationObserver SetPNGAllocationObserver(TPNGAllocationObserver observer)
{
    return allocationObserver.exchange(observer);
}

void PNGFree(png_structp, png_voidp block) noexcept { std::free(block); }

// Runs a callback's body; whatever it raises is parked, and only then, with
// the handler closed, may libpng's error path jump away. The frame holds
// nothing that needs a destructor when png_error leaves it.
template <class Body> void GuardCallback(png_structp png, Body body) noexcept
{
    bool failed = false;
    try {
        body();
    } catch (...) {
        Park(png);
        failed = true;
    }
    if (failed)
        png_error(png, "PNG ERROR");
}

void StreamReadPNG(png_structp png, png_bytep data, png_size_t length) noexcept
{
    GuardCallback(png, [&] {
        TPNGContext *context = PNGContextOf(png);
        if (context && context->replayLeft > 0) {
            const png_size_t piece = length < context->replayLeft ? length : context->replayLeft;
            std::memcpy(data, context->replay, piece);
            context->replay += piece;
            context->replayLeft -= piece;
            data += piece;
            length -= piece;
        }
        if (length > 0 && !(context && context->currentPNGStream))
            throw TStreamReadException();
        while (length > 0) {
            const png_size_t piece = length < kMaxPiece ? length : kMaxPiece;
            context->currentPNGStream->ReadBytes(data, static_cast<int>(piece));
            data += piece;
            length -= piece;
        }
    });
}

void StreamWritePNG(png_structp png, png_bytep data, png_size_t length) noexcept
{
    GuardCallback(png, [&] {
        TPNGContext *context = PNGContextOf(png);
        if (!context || !context->currentPNGStream)
            throw TStreamWriteException();
        while (length > 0) {
            const png_size_t piece = length < kMaxPiece ? length : kMaxPiece;
            context->currentPNGStream->WriteBytes(data, static_cast<int>(piece));
            data += piece;
            length -= piece;
        }
    });
}

void StreamFlushPNG(png_structp png) noexcept
{
    GuardCallback(png, [&] {
        if (TPNGContext *context = PNGContextOf(png); context && context->currentPNGStream)
            context->currentPNGStream->Flush();
    });
}

int RunPNGStep(png_structp png, png_infop info, TPNGStep step, void *arg) noexcept
{
    // The recovery point. longjmp skips destructors, so nothing that has one
    // may be added to this frame or to the steps it runs.
    if (setjmp(png_jmpbuf(png)))
        return 0;
    step(png, info, arg);
    return 1;
}

void RaiseCallbackFailure(const TPNGContext &context)
{
    if (context.parked)
        std::rethrow_exception(context.parked);
    if (context.allocationRefused)
        throw TStreamReadException();
}

TPNGStreamSlot::TPNGStreamSlot(TPNGContext &context, PStream stream) : _context(context)
{
    _context.currentPNGStream = std::move(stream);
}

TPNGStreamSlot::~TPNGStreamSlot()
{
    if (!_closed && _context.currentPNGStream) {
        try {
            _context.currentPNGStream->Close();
        } catch (...) {
            // Already leaving by another failure or result; that one counts.
        }
    }
    _context.currentPNGStream = nullptr;
}

void TPNGStreamSlot::Close()
{
    _closed = true;
    if (_context.currentPNGStream)
        _context.currentPNGStream->Close();
}

} // namespace cubestrip
