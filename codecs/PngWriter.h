// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include "../pixmap/Pixmap.h"
#include "../runtime/Api.h"
#include "../stream/OpenStream.h"

namespace cubestrip CUBESTRIP_API {

// Stores the pixmap as an 8-bit grey, RGB or RGBA PNG. Returns 1 when the
// whole file was written, 0 on a failure it handled (the target cannot be
// opened, libpng fails). Other exceptions, stream exceptions included, pass
// through. A plain file path is written through TReplacementStream: the
// target is replaced only on success, keeping its permissions and owner.
int SavePixmapPNG(const PPixmap &pixmap, const TSource &target, int compression);

// Why this thread's last SavePixmapPNG returned 0, in the operating system's words where
// it gave any (a missing folder, no permission, a full disk); empty after a
// success. The library never prints it; the program may.
TString LastSaveFailure();
// For the program: records why it refused to save before calling
// SavePixmapPNG (for instance when the output is the input file).
void RecordSaveFailure(const TString &reason);

} // namespace cubestrip
