// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include "../runtime/Api.h"
#include "ImageReader.h"

namespace cubestrip {

// Decodes one PNG from a path or an open stream; null when the source cannot
// be opened, is not a PNG, or libpng refuses it. A stream exception raised
// while reading leaves unchanged. Only IHDR, PLTE, tRNS, IDAT and IEND are
// decoded; every other chunk is skipped, never inflated or kept.
CUBESTRIP_API PPixmap LoadPixmapPNG(const TSource &source);

class CUBESTRIP_API TPixmapLoaderPNG : public TImageLoader {
  protected:
    std::unique_ptr<TImageReader> NewReader() const override;
};

// The chain has its PNG loader from its first use; this says so early
// (RegisterStandardLoaders). Later calls do nothing.
CUBESTRIP_API void InitPNGCodec();

} // namespace cubestrip
