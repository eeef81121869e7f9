#pragma once

#include "codecs/PixmapLoader.h"

class TPixmapLoaderBMP : public TPixmapLoader {
public:
    PPixmap LoadPixmap(const PStream &stream) override;
    int ProbeSize(const PStream &stream, int *width, int *height) override;
};

// Registers the one BMP loader; later calls do nothing.
void InitBMPCodec();
