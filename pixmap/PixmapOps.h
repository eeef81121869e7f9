// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include "../runtime/Api.h"
#include "Pixmap.h"

namespace cubestrip CUBESTRIP_API {

// Bilinear resample to width x height, in src's format.
PPixmap ResizePixmap(const PPixmap &src, int width, int height);
// The same resample without the whole-factor shortcut: every target pixel is
// sampled. ResizePixmap gives the same bytes; tests hold the two together.
PPixmap ResizePixmapGeneral(const PPixmap &src, int width, int height);
PPixmap FlipPixmapLeftRight(const PPixmap &src);
PPixmap FlipPixmapTopBottom(const PPixmap &src);
// FMT_RGBA8888 copy in which the key colour becomes fully transparent.
PPixmap ColourKeyPixmap(const PPixmap &src, int red, int green, int blue);

} // namespace cubestrip
