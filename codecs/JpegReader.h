// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include "../runtime/Api.h"
#include "ImageReader.h"

namespace cubestrip {

// Decodes one JPEG (baseline, extended 8-bit, progressive or arithmetic-coded)
// from a path or an open stream: grey gives FMT_I8, colour FMT_RGB888, the
// pixels as libjpeg decodes them by default. Null when the source cannot be
// opened, is not a JPEG, or is refused: CMYK, 12-bit samples, and any data
// libjpeg finds damaged. A stream exception raised while reading leaves
// unchanged. EXIF orientation is not applied.
CUBESTRIP_API PPixmap LoadPixmapJPEG(const TSource &source);

class CUBESTRIP_API TPixmapLoaderJPEG : public TImageLoader {
  protected:
    std::unique_ptr<TImageReader> NewReader() const override;
};

// The chain has its JPEG loader from its first use; this says so early
// (RegisterStandardLoaders). Later calls do nothing.
CUBESTRIP_API void InitJPEGCodec();

} // namespace cubestrip
