// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

// Any bytes through the TGA reader, over a memory stream.
#include "codecs/TgaReader.h"
#include "fuzz/FuzzSupport.h"
#include "tests/pixmap/PixmapBlockCount.h"

using namespace cubestrip;

namespace {

constexpr int kImageTypeOffset = 2;
constexpr uint8_t kRunLengthType = 10;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TPixmapLoaderTGA loader;
    const long long blocksBefore = PixmapBlocksAllocated();
    try {
        CheckDecoded(loader.LoadPixmap(FuzzStream(data, size)));
    } catch (const TStreamException &) {
        // The data ran out: a refusal. Uncompressed data is checked whole
        // before the pixmap is made; run-length data can only be checked
        // against its shortest possible form, so it may run out later.
        const bool runLength = size > kImageTypeOffset && data[kImageTypeOffset] == kRunLengthType;
        FuzzCheck(runLength || PixmapBlocksAllocated() == blocksBefore);
    }
    return 0;
}
