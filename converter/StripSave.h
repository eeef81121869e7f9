// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include "../pixmap/Pixmap.h"
#include "../runtime/Api.h"
#include "../stream/OpenStream.h"
#include "Strip.h"

namespace cubestrip {

// Saves AssembleStrip(image, edge, factor) as SavePixmapPNG would, byte for
// byte, without ever holding the whole strip: a second thread builds bands of
// bandRows rows (0: a height that keeps a band in the cache) into a ring of a
// few while this thread encodes them in order. Returns, and records the
// failure, as SavePixmapPNG does; arguments CheckStripArguments refuses give
// 0 and its reason before anything is written. What the building raises (running out of
// memory, a strip too large) reaches the caller on this thread, the target
// left as a failed save leaves it; the second thread has ended by then.
CUBESTRIP_API int SaveStripPNG(const PPixmap &image, int edge, int factor, const TSource &target,
                               int compression, int bandRows = 0);
// The same for AssembleStrip(image, edge, factor, style).
CUBESTRIP_API int SaveStripPNG(const PPixmap &image, int edge, int factor, const TStripStyle &style,
                               const TSource &target, int compression, int bandRows = 0);

} // namespace cubestrip
