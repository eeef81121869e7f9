// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>

#include "../runtime/Api.h"
#include "ImageReader.h"

namespace cubestrip {

// The 18-byte TGA file header.
struct CUBESTRIP_API tgahdr {
    uint8_t idlen;
    uint8_t colourmaptype;
    uint8_t imgtype;
    uint8_t indexlo;
    uint8_t indexhi;
    uint8_t lenlo;
    uint8_t lenhi;
    uint8_t cosize;
    uint16_t x0;
    uint16_t y0;
    uint16_t width;
    uint16_t height;
    uint8_t psize;
    uint8_t attbits;
};

class CUBESTRIP_API TPixmapLoaderTGA : public TImageLoader {
  protected:
    std::unique_ptr<TImageReader> NewReader() const override;
};

// The chain has its TGA loader from its first use; this says so early
// (RegisterStandardLoaders). Later calls do nothing.
CUBESTRIP_API void InitTGACodec();

} // namespace cubestrip
