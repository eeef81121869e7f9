#pragma once

#include "codecs/PixmapLoader.h"

// Decodes one PNG from a path or an open stream; null when the source cannot
// be opened, is not a PNG, or libpng refuses it. A stream exception raised
// while reading leaves unchanged.
PPixmap LoadPixmapPNG(const TSource &source);

class TPixmapLoaderPNG : public TPixmapLoader {
public:
    PPixmap LoadPixmap(const PStream &stream) override;
};

// Registers the one PNG loader; later calls do nothing.
void InitPNGCodec();
