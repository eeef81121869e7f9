// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "codecs/JpegGlue.h"

#include <climits>
#include <cstring>

namespace cubestrip {

namespace {

TJPEGContext &ContextOf(j_common_ptr cinfo) { return *static_cast<TJPEGContext *>(cinfo->client_data); }

[[noreturn]] void Stop(TJPEGContext &context, TJPEGStop why)
{
    context.stop = why;
    std::longjmp(context.recovery, 1);
}

[[noreturn]] void StopWithMessage(j_common_ptr cinfo, TJPEGStop why)
{
    TJPEGContext &context = ContextOf(cinfo);
    cinfo->err->format_message(cinfo, context.message);
    Stop(context, why);
}

void ErrorExit(j_common_ptr cinfo) { StopWithMessage(cinfo, JPEG_STOP_ERROR); }

// Level -1 is a warning: libjpeg found the data damaged and would go on
// with grey or smeared blocks. Trace messages are dropped.
void EmitMessage(j_common_ptr cinfo, int level)
{
    if (level < 0)
        StopWithMessage(cinfo, JPEG_STOP_WARNING);
}

void OutputMessage(j_common_ptr) {}

void InitSource(j_decompress_ptr) {}

// Reads the next block; a stream that ends or raises stops the step. The
// frame holds nothing that needs a destructor when Stop leaves it.
boolean FillInputBuffer(j_decompress_ptr cinfo)
{
    TJPEGContext &context = ContextOf(reinterpret_cast<j_common_ptr>(cinfo));
    if (context.replayLeft > 0) {
        cinfo->src->next_input_byte = context.replay;
        cinfo->src->bytes_in_buffer = context.replayLeft;
        context.replay = nullptr;
        context.replayLeft = 0;
        return TRUE;
    }
    int got = 0;
    bool failed = false;
    try {
        got = context.stream ? context.stream->Read(context.buffer, sizeof context.buffer) : 0;
    } catch (...) {
        context.parked = std::current_exception();
        failed = true;
    }
    if (failed)
        Stop(context, JPEG_STOP_CALLBACK);
    // libjpeg would make up an end marker and warn; a cut file is refused.
    if (got <= 0)
        Stop(context, JPEG_STOP_DATA_END);
    cinfo->src->next_input_byte = context.buffer;
    cinfo->src->bytes_in_buffer = static_cast<size_t>(got);
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count)
{
    jpeg_source_mgr *src = cinfo->src;
    while (count > 0) {
        if (src->bytes_in_buffer == 0)
            FillInputBuffer(cinfo);
        const size_t piece = size_t(count) < src->bytes_in_buffer ? size_t(count) : src->bytes_in_buffer;
        src->next_input_byte += piece;
        src->bytes_in_buffer -= piece;
        count -= static_cast<long>(piece);
    }
}

void TermSource(j_decompress_ptr) {}

void ProgressMonitor(j_common_ptr cinfo)
{
    TJPEGContext &context = ContextOf(cinfo);
    if (context.maxScans > 0 && context.cinfo.input_scan_number > context.maxScans)
        Stop(context, JPEG_STOP_SCANS);
}

} // namespace

TJPEGContext::TJPEGContext()
{
    // jpeg_create_decompress keeps client_data and err.
    cinfo.client_data = this;
    cinfo.err = jpeg_std_error(&errors);
    errors.error_exit = ErrorExit;
    errors.emit_message = EmitMessage;
    errors.output_message = OutputMessage;
    // jpeg_create_decompress reports running out of memory through
    // error_exit, so it needs a recovery point too.
    if (setjmp(recovery) == 0) {
        jpeg_create_decompress(&cinfo);
        created = true;
    }
    source.init_source = InitSource;
    source.fill_input_buffer = FillInputBuffer;
    source.skip_input_data = SkipInputData;
    source.resync_to_restart = jpeg_resync_to_restart;
    source.term_source = TermSource;
    progress.progress_monitor = ProgressMonitor;
    if (created) {
        cinfo.src = &source;
        cinfo.progress = &progress;
    }
}

TJPEGContext::~TJPEGContext()
{
    if (created)
        jpeg_destroy_decompress(&cinfo);
}

TJPEGStop RunJPEGStep(TJPEGContext &context, TJPEGStep step, void *arg) noexcept
{
    // The recovery point. longjmp skips destructors, so nothing that has one
    // may be added to this frame or to the steps it runs.
    context.stop = JPEG_STOP_NONE;
    if (setjmp(context.recovery))
        return context.stop;
    step(context, arg);
    return JPEG_STOP_NONE;
}

} // namespace cubestrip
