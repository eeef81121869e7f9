// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "pixmap/Pixmap.h"
#include "pixmap/PixmapBlocks.h"
#include "pixmap/PixmapLimits.h"
#include "runtime/LargeBlocks.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "runtime/Platform.h"

namespace cubestrip {

namespace {

// Pixel blocks start on this boundary so whole-row loops may use wide loads.
constexpr size_t PIXEL_ALIGNMENT = 16;

// Read by every allocation, on any thread.
std::atomic<TPixmapBlockObserver> blockObserver{nullptr};

// FMT_NONE counts as known: its table entry is zero bytes, so Create accepts it and computes a
// pitch and a byte count of 0.
bool KnownFormat(int format) { return format >= 0 && format < FMT_COUNT; }

// CreateStatic takes a format code unchecked, so the table lookup is guarded here; an unknown code
// counts as zero bytes wide.
int Bpp(int format) { return KnownFormat(format) ? BytesPerPixelTable[format] : 0; }

[[noreturn]] void Fail(std::string_view message) { throw TRuntimeException(message); }

// Zero-filled so no stale memory can reach an output file.
uint8_t *AllocateBlock(size_t bytes)
{
    void *block = AllocateAligned(bytes, PIXEL_ALIGNMENT);
    // A null block is passed on as it is, and Create turns it into the exception that names the
    // dimensions.
    if (block != nullptr)
        AdviseLargeBlock(block, bytes);
    return static_cast<uint8_t *>(block);
}

// One line that says what could not be had, for the uncaught-error path.
[[noreturn]] void FailAllocation(int width, int height, int64_t bytes)
{
    Fail("Out of memory: a pixmap of " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels needs " + std::to_string(bytes) + " bytes");
}

// The bytes WritePixel stores for argb; returns how many (0 for formats it
// does not understand).
int PixelBytes(int format, int argb, uint8_t out[4])
{
    // For 0x80FF4020 this gives a = 128, r = 255, g = 64, b = 32.
    const uint32_t v = static_cast<uint32_t>(argb);
    const uint8_t a = uint8_t(v >> 24), r = uint8_t(v >> 16), g = uint8_t(v >> 8), b = uint8_t(v);
    switch (format) {
    // The mean truncates and ignores alpha, as ReduceGrey does: (255 + 64 + 32) / 3 = 117.
    case FMT_I8: out[0] = uint8_t((unsigned(r) + g + b) / 3); return 1;
    case FMT_A8: out[0] = a; return 1;
    case FMT_BGR888: out[0] = b, out[1] = g, out[2] = r; return 3;
    case FMT_RGB888: out[0] = r, out[1] = g, out[2] = b; return 3;
    case FMT_BGRA8888: out[0] = b, out[1] = g, out[2] = r, out[3] = a; return 4;
    case FMT_RGBA8888: out[0] = r, out[1] = g, out[2] = b, out[3] = a; return 4;
    default: return 0;
    }
}

// N is a template argument so the inner loop has a fixed length. The pattern must not lie inside
// the row being filled.
template <int N> void FillRun(uint8_t *__restrict d, const uint8_t *__restrict pattern, int count)
{
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < N; ++k)
            d[N * i + k] = pattern[k];
}

} // namespace

// Must stay the counterpart of AllocateAligned. unique_ptr skips the deleter when it holds null,
// so windows and static pixmaps free nothing.
void TPixmap::FreeBlock::operator()(uint8_t *block) const noexcept { FreeAligned(block); }

TPixmap::~TPixmap() = default;

TPixmapBlockObserver SetPixmapBlockObserver(TPixmapBlockObserver observer)
{
    // Swapping in one atomic step hands back the previous observer, which a caller can put back
    // later; null turns the notice off.
    return blockObserver.exchange(observer);
}

PPixmap TPixmap::Create(int width, int height, int format, int align)
{
    // Must come before the table is indexed with format below.
    if (!KnownFormat(format))
        Fail("Pixel format out of range");
    // Also keeps the rounding below from dividing by zero.
    if (align < 1)
        Fail("Pixmap row alignment out of range");
    if (width < 0 || height < 0)
        Fail("Pixmap size out of range");
    const int64_t rowBytes = int64_t(width) * BytesPerPixelTable[format];
    // Rounds up to a multiple of align, which need not be a power of two: 5 pixels of FMT_BGR888
    // take 15 bytes, and align 4 gives (15 + 3) / 4 * 4 = 16.
    const int64_t pitch = (rowBytes + align - 1) / align * align;
    // Both factors below 2^31: the product is exact in 64 bits.
    if (pitch > MAX_BYTE_COUNT || pitch * height > MAX_BLOCK_BYTES)
        Fail("Pixmap size out of range");
    const int64_t bytes = pitch * height;

    auto p = std::make_shared<TPixmap>();
    p->_block.reset(AllocateBlock(size_t(bytes)));
    if (!p->_block)
        FailAllocation(width, height, bytes);
    // Told once the pixmap owns the block, so that what the observer raises
    // gives it back.
    if (const TPixmapBlockObserver observer = blockObserver.load())
        observer(bytes);
    // A plain alias for access; _block remains the owner.
    p->pixels = p->_block.get();
    p->width = width;
    p->height = height;
    // Loses nothing, since the pitch was checked against MAX_BYTE_COUNT above.
    p->pitch = int(pitch);
    p->format = format;
    p->capacity = bytes;
    return p;
}

PPixmap TPixmap::CreateStatic(void *pixels, int width, int height, int pitch, int format)
{
    auto p = std::make_shared<TPixmap>();
    p->pixels = static_cast<uint8_t *>(pixels);
    p->width = width;
    p->height = height;
    p->pitch = pitch;
    p->format = format;
    p->capacity = -1;
    return p;
}

int TPixmap::_pad() { return 0; }

// Widened before multiplying, so offsets past 2 GB do not overflow an int. Nothing is checked
// against width or height: the caller keeps x and y in range.
uint8_t *TPixmap::PixelPtr(int x, int y) const
{
    return pixels + ptrdiff_t(y) * pitch + ptrdiff_t(x) * Bpp(format);
}

PPixmap TPixmap::Window(int x, int y, int width, int height)
{
    // The parent's pitch is kept, so each window row steps over the parent's full row. In a
    // FMT_BGR888 parent of pitch 300, a window at (10, 2) starts at byte 2 * 300 + 10 * 3 = 630.
    // The rectangle is not clipped.
    PPixmap w = CreateStatic(PixelPtr(x, y), width, height, pitch, format);
    // Keeps the parent, and so its block, alive as long as the window. shared_from_this needs this
    // pixmap to be held by a shared_ptr already.
    w->_source = shared_from_this();
    return w;
}

PPixmap TPixmap::Copy() const
{
    // The copy gets its own pitch, which may differ from this one's, for a window above all; hence
    // the copying row by row.
    PPixmap p = Create(width, height, format, 4);
    for (int y = 0; y < height; ++y)
        CopyPixels(PixelPtr(0, y), p->PixelPtr(0, y), format, width);
    return p;
}

// The source is not clipped: all of it must fit at (x, y). Equal formats end in memcpy, so the two
// pixmaps must not overlap in memory.
int TPixmap::Paste(const TPixmap &source, int x, int y)
{
    for (int j = 0; j < source.height; ++j)
        ConvertPixels(source.PixelPtr(0, j), source.format, PixelPtr(x, y + j), format, source.width);
    return 0;
}

PPixmap TPixmap::Convert(int format) const
{
    PPixmap p = Create(width, height, format, 4);
    for (int y = 0; y < height; ++y)
        ConvertPixels(PixelPtr(0, y), this->format, p->PixelPtr(0, y), format, width);
    return p;
}

// Formats without alpha read as opaque, and FMT_A8 reads as white with that alpha. Codes without a
// case give 0, which looks the same as transparent black.
int TPixmap::ReadPixel(int x, int y) const
{
    const uint8_t *s = PixelPtr(x, y);
    uint32_t v;
    switch (format) {
    // The multiplication repeats the grey byte in three places: 0x75 becomes 0xFF757575.
    case FMT_I8: v = 0xFF000000u + s[0] * 0x10101u; break;
    case FMT_A8: v = s[0] * 0x1000000u + 0xFFFFFFu; break;
    case FMT_BGR888: v = 0xFF000000u + s[2] * 0x10000u + s[1] * 0x100u + s[0]; break;
    case FMT_RGB888: v = 0xFF000000u + s[0] * 0x10000u + s[1] * 0x100u + s[2]; break;
    case FMT_BGRA8888: v = s[3] * 0x1000000u + s[2] * 0x10000u + s[1] * 0x100u + s[0]; break;
    case FMT_RGBA8888: v = s[3] * 0x1000000u + s[0] * 0x10000u + s[1] * 0x100u + s[2]; break;
    default: return 0;
    }
    return static_cast<int>(v);
}

int TPixmap::WritePixel(int x, int y, int argb)
{
    uint8_t bytes[4] = {};
    const int n = PixelBytes(format, argb, bytes);
    // With no bytes for this format the pixel is left as it was.
    if (n > 0)
        std::memcpy(PixelPtr(x, y), bytes, size_t(n));
    return 0;
}

int TPixmap::ClearPixels(int argb)
{
    const int bpp = Bpp(format);
    // A negative width, possible through CreateStatic, counts as 0 rather than wrapping to a huge
    // size_t.
    const size_t rowBytes = size_t(width > 0 ? width : 0) * size_t(bpp);
    // Zero is handled apart because it needs no PixelBytes pattern: it also clears formats such as
    // FMT_L8, which other colours leave untouched.
    if (argb == 0) {
        // One memset is right only when rows have no gap between them. In a narrower window the
        // gap holds the parent's pixels, which must survive.
        if (int64_t(width) * bpp == pitch) {
            if (height > 0)
                std::memset(pixels, 0, size_t(pitch) * size_t(height));
            return 0;
        }
        for (int y = 0; y < height; ++y)
            std::memset(PixelPtr(0, y), 0, rowBytes);
        return 0;
    }
    uint8_t pattern[4] = {};
    const int n = PixelBytes(format, argb, pattern);
    for (int y = 0; y < height; ++y) {
        uint8_t *row = PixelPtr(0, y);
        switch (n) {
        case 1: std::memset(row, pattern[0], rowBytes); break;
        case 3: FillRun<3>(row, pattern, width); break;
        case 4: FillRun<4>(row, pattern, width); break;
        // PixelBytes gave no pattern, so the call ends at the first row with nothing written.
        default: return 0;
        }
    }
    return 0;
}

PPixmap CreatePixmap(int width, int height, int format, int align)
{
    return TPixmap::Create(width, height, format, align);
}

PPixmap CreateStaticPixmap(void *pixels, int width, int height, int pitch, int format)
{
    return TPixmap::CreateStatic(pixels, width, height, pitch, format);
}

// The forms taking a PPixmap dereference it directly, so p must not be null.
uint8_t *PixelPtr(const PPixmap &p, int x, int y) { return p->PixelPtr(x, y); }
PPixmap Window(const PPixmap &p, int x, int y, int width, int height)
{
    return p->Window(x, y, width, height);
}
PPixmap Copy(const PPixmap &p) { return p->Copy(); }
PPixmap Convert(const PPixmap &p, int format) { return p->Convert(format); }
int ReadPixel(const PPixmap &p, int x, int y) { return p->ReadPixel(x, y); }
int WritePixel(const PPixmap &p, int x, int y, int argb) { return p->WritePixel(x, y, argb); }
int ClearPixels(const PPixmap &p, int argb) { return p->ClearPixels(argb); }
int PixmapWidth(const PPixmap &p) { return p->width; }
int PixmapHeight(const PPixmap &p) { return p->height; }
int PixmapPitch(const PPixmap &p) { return p->pitch; }
int PixmapFormat(const PPixmap &p) { return p->format; }

} // namespace cubestrip
