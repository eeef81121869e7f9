// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "pixmap/PixelFormat.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace cubestrip {

const int BytesPerPixelTable[FMT_COUNT] = {0, 1, 1, 3, 3, 4, 4, 1, 1, 1, 1, 1, 1};

namespace {

using Byte = uint8_t;

// Codes outside the table have no bytes and no conversion.
bool KnownFormat(int format) { return format >= 0 && format < FMT_COUNT; }

// Each run routine is a plain loop over whole pixels so the compiler can
// vectorise it; the format is chosen once per run, never per pixel.
using ExpandRun = void (*)(const Byte *__restrict s, Byte *__restrict d, int n);
using ReduceRun = void (*)(const Byte *__restrict s, Byte *__restrict d, int n);

void ExpandNothing(const Byte *, Byte *, int) {}

// One pixel as a single 32-bit store: from one-byte sources the compiler
// vectorises word stores where it gives up on four byte stores.
inline void StoreRgba(Byte *d, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    if constexpr (std::endian::native == std::endian::little) {
        const uint32_t word = r | g << 8 | b << 16 | a << 24;
        std::memcpy(d, &word, 4);
    } else {
        d[0] = Byte(r), d[1] = Byte(g), d[2] = Byte(b), d[3] = Byte(a);
    }
}

void ExpandGrey(const Byte *__restrict s, Byte *__restrict d, int n)
{
    for (int i = 0; i < n; ++i)
        StoreRgba(d + 4 * i, s[i], s[i], s[i], 255);
}

void ExpandA8(const Byte *__restrict s, Byte *__restrict d, int n)
{
    for (int i = 0; i < n; ++i)
        StoreRgba(d + 4 * i, 255, 255, 255, s[i]);
}

void ExpandBGR888(const Byte *__restrict s, Byte *__restrict d, int n)
{
    for (int i = 0; i < n; ++i) {
        d[4 * i + 0] = s[3 * i + 2];
        d[4 * i + 1] = s[3 * i + 1];
        d[4 * i + 2] = s[3 * i + 0];
        d[4 * i + 3] = 255;
    }
}

void ExpandRGB888(const Byte *__restrict s, Byte *__restrict d, int n)
{
    for (int i = 0; i < n; ++i) {
        d[4 * i + 0] = s[3 * i + 0];
        d[4 * i + 1] = s[3 * i + 1];
        d[4 * i + 2] = s[3 * i + 2];
        d[4 * i + 3] = 255;
    }
}

// BGRA and RGBA differ only in the places of red and blue, both ways.
void SwapRedBlue(const Byte *__restrict s, Byte *__restrict d, int n)
{
    for (int i = 0; i < n; ++i) {
        d[4 * i + 0] = s[4 * i + 2];
        d[4 * i + 1] = s[4 * i + 1];
        d[4 * i + 2] = s[4 * i + 0];
        d[4 * i + 3] = s[4 * i + 3];
    }
}

void CopyRGBA(const Byte *__restrict s, Byte *__restrict d, int n) { std::memcpy(d, s, size_t(n) * 4); }

template <int R, int G, int B> void ExpandChannel(const Byte *__restrict s, Byte *__restrict d, int n)
{
    for (int i = 0; i < n; ++i)
        StoreRgba(d + 4 * i, R ? s[i] : 0, G ? s[i] : 0, B ? s[i] : 0, 255);
}

void ExpandA8Black(const Byte *__restrict s, Byte *__restrict d, int n)
{
    for (int i = 0; i < n; ++i)
        StoreRgba(d + 4 * i, 0, 0, 0, s[i]);
}

void ExpandA8Grey(const Byte *__restrict s, Byte *__restrict d, int n)
{
    for (int i = 0; i < n; ++i)
        StoreRgba(d + 4 * i, s[i], s[i], s[i], s[i]);
}

void ReduceNothing(const Byte *, Byte *, int) {}

void ReduceGrey(const Byte *__restrict s, Byte *__restrict d, int n)
{
    for (int i = 0; i < n; ++i)
        d[i] = Byte((unsigned(s[4 * i + 0]) + s[4 * i + 1] + s[4 * i + 2]) / 3);
}

template <int K> void ReduceChannel(const Byte *__restrict s, Byte *__restrict d, int n)
{
    for (int i = 0; i < n; ++i)
        d[i] = s[4 * i + K];
}

void ReduceBGR888(const Byte *__restrict s, Byte *__restrict d, int n)
{
    for (int i = 0; i < n; ++i) {
        d[3 * i + 0] = s[4 * i + 2];
        d[3 * i + 1] = s[4 * i + 1];
        d[3 * i + 2] = s[4 * i + 0];
    }
}

void ReduceRGB888(const Byte *__restrict s, Byte *__restrict d, int n)
{
    for (int i = 0; i < n; ++i) {
        d[3 * i + 0] = s[4 * i + 0];
        d[3 * i + 1] = s[4 * i + 1];
        d[3 * i + 2] = s[4 * i + 2];
    }
}

void ReduceA8Grey(const Byte *__restrict s, Byte *__restrict d, int n)
{
    for (int i = 0; i < n; ++i)
        d[i] = Byte((unsigned(s[4 * i + 0]) + s[4 * i + 1] + s[4 * i + 2] + s[4 * i + 3]) / 4);
}

constexpr ExpandRun EXPAND[FMT_COUNT] = {
    ExpandNothing,          // none
    ExpandGrey,             // FMT_I8
    ExpandA8,               // FMT_A8
    ExpandBGR888,           // FMT_BGR888
    ExpandRGB888,           // FMT_RGB888
    SwapRedBlue,            // FMT_BGRA8888
    CopyRGBA,               // FMT_RGBA8888
    ExpandChannel<1, 0, 0>, // FMT_R8
    ExpandChannel<0, 1, 0>, // FMT_G8
    ExpandChannel<0, 0, 1>, // FMT_B8
    ExpandA8Black,          // FMT_A8_BLACK
    ExpandA8Grey,           // FMT_A8_GREY
    ExpandGrey,             // FMT_L8
};

constexpr ReduceRun REDUCE[FMT_COUNT] = {
    ReduceNothing,    // none
    ReduceGrey,       // FMT_I8
    ReduceChannel<3>, // FMT_A8
    ReduceBGR888,     // FMT_BGR888
    ReduceRGB888,     // FMT_RGB888
    SwapRedBlue,      // FMT_BGRA8888
    CopyRGBA,         // FMT_RGBA8888
    ReduceChannel<0>, // FMT_R8
    ReduceChannel<1>, // FMT_G8
    ReduceChannel<2>, // FMT_B8
    ReduceChannel<3>, // FMT_A8_BLACK
    ReduceA8Grey,     // FMT_A8_GREY
    ReduceGrey,       // FMT_L8
};

ExpandRun ExpandFor(int format) { return KnownFormat(format) ? EXPAND[format] : ExpandNothing; }
ReduceRun ReduceFor(int format) { return KnownFormat(format) ? REDUCE[format] : ReduceNothing; }

// Pixels per pass through the hub buffer: 1 KB on the stack, so a conversion
// between two non-hub formats never touches the heap.
constexpr int HUB_CHUNK = 256;

} // namespace

void CopyPixels(const void *src, void *dst, int format, int count)
{
    if (count <= 0 || !KnownFormat(format))
        return;
    std::memcpy(dst, src, size_t(count) * size_t(BytesPerPixelTable[format]));
}

void ConvertPixels(const void *src, int srcFormat, void *dst, int dstFormat, int count)
{
    if (count <= 0)
        return;
    const Byte *s = static_cast<const Byte *>(src);
    Byte *d = static_cast<Byte *>(dst);
    if (srcFormat == dstFormat) {
        CopyPixels(src, dst, dstFormat, count);
        return;
    }
    if (srcFormat == FMT_RGBA8888) {
        ReduceFor(dstFormat)(s, d, count);
        return;
    }
    if (dstFormat == FMT_RGBA8888) {
        ExpandFor(srcFormat)(s, d, count);
        return;
    }
    if (!KnownFormat(dstFormat) || dstFormat == FMT_NONE)
        return;

    // Through the hub in slices. The buffer starts zeroed: a source format
    // that expands to nothing leaves it so, and the target receives the
    // reduction of transparent black.
    const ExpandRun expand = ExpandFor(srcFormat);
    const ReduceRun reduce = REDUCE[dstFormat];
    const int srcBpp = KnownFormat(srcFormat) ? BytesPerPixelTable[srcFormat] : 0;
    const int dstBpp = BytesPerPixelTable[dstFormat];
    alignas(16) Byte hub[HUB_CHUNK * 4];
    std::memset(hub, 0, size_t(std::min(count, HUB_CHUNK)) * 4);
    for (int done = 0; done < count;) {
        const int n = std::min(count - done, HUB_CHUNK);
        expand(s + size_t(done) * srcBpp, hub, n);
        reduce(hub, d + size_t(done) * dstBpp, n);
        done += n;
    }
}

} // namespace cubestrip
