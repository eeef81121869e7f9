// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include "../runtime/Api.h"
#include "Pixmap.h"

namespace cubestrip {

// Bilinear resample to width x height, in src's format. Raises
// TRuntimeException for a null src or a negative side.
CUBESTRIP_API PPixmap ResizePixmap(const PPixmap &src, int width, int height);
// The same resample without the whole-factor shortcut: every target pixel is
// sampled. ResizePixmap gives the same bytes; tests hold the two together.
CUBESTRIP_API PPixmap ResizePixmapGeneral(const PPixmap &src, int width, int height);
// Part of ResizePixmap(full, width, height) where full is fullWidth x
// fullHeight: the dst-sized region whose top left is target pixel (x0, y0),
// sampled from part, which holds full's pixels from (left, top) on, at least
// those ResizeSpan names. Gives the same pixels as the whole resample.
CUBESTRIP_API void ResizeRegion(const PPixmap &part, int left, int top, int fullWidth, int fullHeight,
                                int width, int height, int x0, int y0, const PPixmap &dst);
// The source indices [*spanFirst, *spanEnd) that target indices [first, end)
// (first < end) read when from pixels are resampled to to.
CUBESTRIP_API void ResizeSpan(int from, int to, int first, int end, int *spanFirst, int *spanEnd);
CUBESTRIP_API PPixmap FlipPixmapLeftRight(const PPixmap &src);
CUBESTRIP_API PPixmap FlipPixmapTopBottom(const PPixmap &src);
// FMT_RGBA8888 copy in which the key colour becomes fully transparent.
CUBESTRIP_API PPixmap ColourKeyPixmap(const PPixmap &src, int red, int green, int blue);

} // namespace cubestrip
