// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include "../runtime/Api.h"
#include "../runtime/Progress.h"
#include "../runtime/Result.h"
#include "../stream/OpenStream.h"

namespace cubestrip {

// How the faces lie in the cross. Only the upright cross of 3 x 4 faces is
// read today; the others are refused, never guessed at.
enum class TCrossLayout : int { Vertical, Horizontal, Auto };

// How a face is shrunk by the factor. Only the mean of the middle 2 x 2 of
// each block, the program's, is made today.
enum class TShrinkFilter : int { Bilinear, Box };

struct CUBESTRIP_API TConvertOptions {
    int factor = 1; // 1, 2, 4, 8, 16 or 32
    TCrossLayout layout = TCrossLayout::Vertical;
    TShrinkFilter filter = TShrinkFilter::Bilinear;
    bool linear = false; // shrink in linear light rather than on the stored values
    // This call's progress, on the calling thread only: loading (bytes of the
    // source read), then writing (rows). Empty: the process-wide hook hears
    // them, as from any other call.
    TProgressHook progress;
};

// What a conversion made: the strip's size, and the cross's face edge.
struct CUBESTRIP_API TConvertInfo {
    int width = 0;
    int height = 0;
    int edge = 0;
    int factor = 1;
};

// Why an image is no upright cross, and why a cross with this edge gives an
// empty strip at this factor: the words ConvertCross and the program give.
CUBESTRIP_API TString CrossShapeReason(int width, int height);
CUBESTRIP_API TString EmptyStripReason(int edge, int factor);

// Loads the cross from source (a name or an open stream, as LoadPixmap
// takes), checks that it is an upright cross of 3 x 4 faces, and saves its
// strip to target, byte for byte the file the cubestrip program writes for
// that cross and factor. The options are checked before the source is read.
// On failure the result's Reason() says why, in the words the program uses:
// a load refusal, the cross's shape, a strip with no rows, a save failure,
// or an option not supported. A plain target path is replaced only on
// success. Stream exceptions from a stream the caller gave, and running out
// of memory, raise as they do from LoadPixmap and SaveStripPNG.
CUBESTRIP_API TResult<TConvertInfo> ConvertCross(const TSource &source, const TSource &target,
                                                 const TConvertOptions &options = {});

} // namespace cubestrip
