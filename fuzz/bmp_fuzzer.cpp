// Any bytes through the BMP reader, over a memory stream.
#include "codecs/BmpReader.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TPixmapLoaderBMP loader;
    try {
        CheckDecoded(loader.LoadPixmap(FuzzStream(data, size)));
    } catch (const TStreamException &) {
        // The data ran out: the reader's way of refusing a cut file.
    }
    return 0;
}
