// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

// Any bytes through the PNG reader, over a memory stream.
#include "codecs/PngReader.h"
#include "fuzz/FuzzSupport.h"

#ifdef CS_LIBFUZZER
#include "fuzz/PngCrcMutator.h"
#endif

using namespace cubestrip;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        CheckDecoded(LoadPixmapPNG(FuzzStream(data, size)));
    } catch (const TStreamException &) {
        // The data ran out: the reader's way of refusing a cut file.
    }
    return 0;
}
