// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include "../runtime/Api.h"
#include "../runtime/Progress.h"
#include "../runtime/Result.h"
#include "../stream/OpenStream.h"
#include "Strip.h"

namespace cubestrip {

struct CUBESTRIP_API TConvertOptions {
    int factor = 1;                               // 1, 2, 4, 8, 16 or 32
    TCrossLayout layout = TCrossLayout::Vertical; // Auto: as FindCrossShape reads the cross
    TShrinkFilter filter = TShrinkFilter::Bilinear;
    bool linear = false; // shrink in linear light rather than on the stored values
    // This call's progress, on the calling thread only: loading (bytes of the
    // source read), then writing (rows). Empty: the process-wide hook hears
    // them, as from any other call.
    TProgressHook progress;
};

// What a conversion made: the strip's size, the cross's face edge, and the
// layout the cross was read as.
struct CUBESTRIP_API TConvertInfo {
    int width = 0;
    int height = 0;
    int edge = 0;
    int factor = 1;
    TCrossLayout layout = TCrossLayout::Vertical;
};

// Why an image is no upright cross, and why a cross with this edge gives an
// empty strip at this factor: the words ConvertCross and the program give.
CUBESTRIP_API TString CrossShapeReason(int width, int height);
CUBESTRIP_API TString EmptyStripReason(int edge, int factor);

// The layout a width x height image is read as for the layout asked for,
// and its face edge. Auto takes 3:4 as upright (it wins where both ratios
// fit) and 4:3 as horizontal; Vertical and Horizontal refuse the other shape.
// Only the two quotients are compared: an extra column or row is never read.
struct CUBESTRIP_API TCrossShape {
    TCrossLayout layout = TCrossLayout::Vertical;
    int edge = 0;
};
CUBESTRIP_API TResult<TCrossShape> FindCrossShape(int width, int height, TCrossLayout asked);

// Loads the cross from source (a name or an open stream, as LoadPixmap
// takes), finds its shape for the layout asked for (FindCrossShape), and
// saves its strip to target; with the default options, byte for byte the file
// the cubestrip program writes for that cross and factor. The options are
// checked before the source is read. On failure the result's Reason() says
// why, in the words the program uses: a load refusal, the cross's shape, a
// strip with no rows, a save failure, or an option value that is unknown. A
// plain target path is replaced only on success. Stream exceptions from a
// stream the caller gave, and running out of memory, raise as they do from
// LoadPixmap and SaveStripPNG.
CUBESTRIP_API TResult<TConvertInfo> ConvertCross(const TSource &source, const TSource &target,
                                                 const TConvertOptions &options = {});

} // namespace cubestrip
