// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <functional>

#include "../pixmap/Pixmap.h"
#include "../runtime/Api.h"
#include "../stream/OpenStream.h"

namespace cubestrip {

// Stores the pixmap as an 8-bit grey, RGB or RGBA PNG. Returns 1 when the
// whole file was written, 0 on a failure it handled (a null pixmap, the
// target cannot be opened, libpng fails). Other exceptions, stream exceptions included, pass
// through. A plain file path is written through TReplacementStream: the
// target is replaced only on success, keeping its permissions and owner.
CUBESTRIP_API int SavePixmapPNG(const PPixmap &pixmap, const TSource &target, int compression);

// Hands out the rows of an image being saved from row y on, as the top rows
// of a pixmap; see SaveBandsPNG.
using TPNGBandSource = std::function<PPixmap(int y)>;

// SavePixmapPNG for a width x height image in the given format whose rows
// come a band at a time: bands(0) first, then bands(y) for the first row not
// yet handed out, each band's rows encoded before the next is asked for. The
// file is byte for byte the one SavePixmapPNG makes of the whole image. A
// band must be in the format and at least width wide (else
// TRuntimeException); what bands raises ends the save, the target left as a
// failed save leaves it, and reaches the caller. No bands at all gives 0.
CUBESTRIP_API int SaveBandsPNG(int width, int height, int format, const TPNGBandSource &bands,
                               const TSource &target, int compression);

// Why this thread's last SavePixmapPNG or SaveBandsPNG returned 0, in the operating system's words where
// it gave any (a missing folder, no permission, a full disk); empty after a
// success. The library never prints it; the program may.
CUBESTRIP_API TString LastSaveFailure();

} // namespace cubestrip
