// Any bytes through the whole conversion: the reader chain, the strip of a
// 3:4 image, and the PNG writer, all in memory. The last input byte picks the
// shrink factor. A strip that was written must read back pixel for pixel.
#include <cstring>

#include "codecs/PngReader.h"
#include "codecs/PngWriter.h"
#include "converter/CommandLine.h"
#include "converter/Strip.h"
#include "fuzz/FuzzSupport.h"

#ifdef CS_LIBFUZZER
#include "fuzz/PngCrcMutator.h"
#endif

namespace {

constexpr int kFactors[] = {1, 2, 4, 8, 16, 32};
constexpr int kMaxPNGSide = 1000000;

bool SameStrip(const TPixmap &strip, const TPixmap &back)
{
    if (back.format != FMT_RGBA8888 || back.width != strip.width || back.height != strip.height)
        return false;
    const size_t rowBytes = static_cast<size_t>(strip.width) * 4;
    for (int y = 0; y < strip.height; ++y)
        if (std::memcmp(strip.PixelPtr(0, y), back.PixelPtr(0, y), rowBytes) != 0)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool started = (StartConverterUnits(), true);
    (void)started;

    PPixmap image = LoadPixmap(TSource(FuzzStream(data, size)));
    if (!image)
        return 0;
    CheckDecoded(image);
    const int edge = image->width / 3;
    if (edge != image->height / 4)
        return 0;

    const int factor = size > 0 ? kFactors[data[size - 1] % 6] : 1;
    PPixmap strip = AssembleStrip(image, edge, factor);
    image.reset();
    FuzzCheck(strip->format == FMT_RGBA8888 && strip->height == edge / factor);

    auto out = TMemoryStream::Create();
    if (!SavePixmapPNG(strip, TSource(out), 5)) {
        // Only a strip PNG cannot describe may fail.
        FuzzCheck(strip->width == 0 || strip->height == 0 || strip->width > kMaxPNGSide);
        return 0;
    }
    out->Seek(0);
    PPixmap back = LoadPixmapPNG(TSource(out));
    FuzzCheck(back && SameStrip(*strip, *back));
    return 0;
}
