// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include "codecs/ImageReader.h"

namespace cubestrip {

class TPixmapLoaderBMP : public TImageLoader {
  protected:
    std::unique_ptr<TImageReader> NewReader() const override;
};

// Registers the one BMP loader; later calls do nothing.
void InitBMPCodec();

} // namespace cubestrip
