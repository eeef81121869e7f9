// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

// Any bytes through the JPEG reader, over a memory stream.
#include "codecs/JpegReader.h"
#include "fuzz/FuzzSupport.h"

using namespace cubestrip;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        int width = 0, height = 0;
        if (TPixmapLoaderJPEG().ProbeSize(FuzzStream(data, size), &width, &height) &&
            IsJpegTooLargeToFuzz(data, size, width, height))
            return 0;
        CheckDecoded(LoadPixmapJPEG(FuzzStream(data, size)));
    } catch (const TStreamException &) {
        // The data ran out: the reader's way of refusing a cut file.
    }
    return 0;
}
