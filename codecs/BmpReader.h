// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include "../runtime/Api.h"
#include "ImageReader.h"

namespace cubestrip {

class CUBESTRIP_API TPixmapLoaderBMP : public TImageLoader {
  protected:
    std::unique_ptr<TImageReader> NewReader() const override;
};

// The chain has its BMP loader from its first use; this says so early
// (RegisterStandardLoaders). Later calls do nothing.
CUBESTRIP_API void InitBMPCodec();

} // namespace cubestrip
