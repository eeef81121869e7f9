#pragma once

#include "codecs/PixmapLoader.h"

class TPixmapLoaderBMP : public TPixmapLoader {
public:
    PPixmap LoadPixmap(const PStream &stream) override;
};

// Registers the one BMP loader; later calls do nothing.
void InitBMPCodec();
