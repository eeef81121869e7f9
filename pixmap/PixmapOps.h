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
// The same; with linear, R, G and B are blended in linear light (the sRGB
// curve), with the same taps and weights, and brought back rounded to
// nearest; alpha is blended as it is, to the same bytes.
CUBESTRIP_API void ResizeRegion(const PPixmap &part, int left, int top, int fullWidth, int fullHeight,
                                int width, int height, int x0, int y0, const PPixmap &dst, bool linear);
// Box shrink by factor (1 to 64), in src's format: target pixel (x, y) is the
// mean of the factor x factor source block from (x * factor, y * factor), per
// channel, rounded to nearest; columns and rows past the last whole block are
// not read. With linear, R, G and B are averaged in linear light and brought
// back rounded to nearest; alpha as it is. Raises TRuntimeException for a
// null src or a factor out of range.
CUBESTRIP_API PPixmap ShrinkPixmapBox(const PPixmap &src, int factor, bool linear = false);
// Part of ShrinkPixmapBox: the dst-sized region whose top left is target
// pixel (x0, y0), from part, which holds the source's pixels from (left,
// top) on, at least the blocks the region covers.
CUBESTRIP_API void ShrinkBoxRegion(const PPixmap &part, int left, int top, int factor, int x0, int y0,
                                   const PPixmap &dst, bool linear);
// The source indices [*spanFirst, *spanEnd) that target indices [first, end)
// (first < end) read when from pixels are resampled to to.
CUBESTRIP_API void ResizeSpan(int from, int to, int first, int end, int *spanFirst, int *spanEnd);
CUBESTRIP_API PPixmap FlipPixmapLeftRight(const PPixmap &src);
CUBESTRIP_API PPixmap FlipPixmapTopBottom(const PPixmap &src);
// FMT_RGBA8888 copy in which the key colour becomes fully transparent.
CUBESTRIP_API PPixmap ColourKeyPixmap(const PPixmap &src, int red, int green, int blue);

} // namespace cubestrip
