// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

// libFuzzer builds only: mutations break the CRC of whatever chunk they touch,
// and libpng drops a file at its first critical chunk with a bad CRC, long
// before the reader's later stages. So most mutants get their chunk CRCs made
// right again; one in eight keeps them broken. The targets themselves take
// the bytes as they are, so a replayed input behaves the same.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" size_t LLVMFuzzerMutate(uint8_t *data, size_t size, size_t maxSize);

inline void FixPngCrcs(uint8_t *data, size_t size)
{
    static const uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (size < 8 || std::memcmp(data, kSignature, 8) != 0)
        return;
    // Each chunk: length (big-endian), type, data, CRC of type and data.
    for (size_t at = 8; at + 12 <= size;) {
        const uint32_t length = uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 |
                                uint32_t(data[at + 2]) << 8 | data[at + 3];
        if (length > size - at - 12)
            break;
        const uLong crc = crc32(0L, data + at + 4, length + 4);
        uint8_t *out = data + at + 8 + length;
        out[0] = uint8_t(crc >> 24);
        out[1] = uint8_t(crc >> 16);
        out[2] = uint8_t(crc >> 8);
        out[3] = uint8_t(crc);
        at += 12 + size_t(length);
    }
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t *data, size_t size, size_t maxSize, unsigned int seed)
{
    size = LLVMFuzzerMutate(data, size, maxSize);
    if (seed % 8 != 0)
        FixPngCrcs(data, size);
    return size;
}
