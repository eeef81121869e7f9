// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

// Any bytes through the BMP reader, over a memory stream.
#include "codecs/BmpReader.h"
#include "fuzz/FuzzSupport.h"
#include "tests/pixmap/PixmapBlockCount.h"

using namespace cubestrip;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TPixmapLoaderBMP loader;
    const long long blocksBefore = PixmapBlocksAllocated();
    try {
        CheckDecoded(loader.LoadPixmap(FuzzStream(data, size)));
    } catch (const TStreamException &) {
        // The data ran out: a refusal, which must come before the pixmap is
        // made, since the reader checks that every byte it needs is there.
        FuzzCheck(PixmapBlocksAllocated() == blocksBefore);
    }
    return 0;
}
