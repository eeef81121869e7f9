// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <memory>

#include "../runtime/Api.h"
#include "../runtime/Object.h"
#include "PixelFormat.h"

namespace cubestrip CUBESTRIP_API {

class TPixmap;
using PPixmap = std::shared_ptr<TPixmap>;

// The in-memory image: rows top first, pixel (x, y) at y * pitch + x * bpp.
// Pixel values travel as 0xAARRGGBB in a signed 32-bit int.
class TPixmap : public TObject, public std::enable_shared_from_this<TPixmap> {
  public:
    ~TPixmap() override;

    // Fresh, zero-filled memory, 16-byte aligned, pitch rounded up to align.
    // Raises TRuntimeException for negative sizes, a pitch beyond a signed
    // 32-bit int, a format code outside 0..12, align < 1, or memory that
    // cannot be had (naming the size and the bytes it needed).
    static PPixmap Create(int width, int height, int format, int align);
    // Over memory the caller keeps alive; never released by the pixmap.
    static PPixmap CreateStatic(void *pixels, int width, int height, int pitch, int format);

    int _pad();
    uint8_t *PixelPtr(int x, int y) const;
    PPixmap Window(int x, int y, int width, int height);
    PPixmap Copy() const;
    int Paste(const TPixmap &source, int x, int y);
    PPixmap Convert(int format) const;
    int ReadPixel(int x, int y) const;
    int WritePixel(int x, int y, int argb);
    int ClearPixels(int argb);

    uint8_t *pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
    int format = 0;
    int64_t capacity = 0; // bytes owned (pitch x height); -1 when the memory belongs to someone else
    PPixmap _source;      // the parent a window looks into

  private:
    struct FreeBlock {
        void operator()(uint8_t *block) const noexcept;
    };
    // The memory Create allocated; empty for static pixmaps and windows.
    std::unique_ptr<uint8_t, FreeBlock> _block;
};

// Told the bytes of every pixel block Create allocates. None is set in the
// program; a test sets one to show that a refused image header made no
// pixmap, or raises to make an allocation fail. What it raises reaches
// Create's caller, the block given back. Returns the observer it replaces.
using TPixmapBlockObserver = void (*)(int64_t bytes);
TPixmapBlockObserver SetPixmapBlockObserver(TPixmapBlockObserver observer);

// Free forms that only forward.
PPixmap CreatePixmap(int width, int height, int format, int align);
PPixmap CreateStaticPixmap(void *pixels, int width, int height, int pitch, int format);
uint8_t *PixelPtr(const PPixmap &p, int x, int y);
PPixmap Window(const PPixmap &p, int x, int y, int width, int height);
PPixmap Copy(const PPixmap &p);
PPixmap Convert(const PPixmap &p, int format);
int ReadPixel(const PPixmap &p, int x, int y);
int WritePixel(const PPixmap &p, int x, int y, int argb);
int ClearPixels(const PPixmap &p, int argb);
int PixmapWidth(const PPixmap &p);
int PixmapHeight(const PPixmap &p);
int PixmapPitch(const PPixmap &p);
int PixmapFormat(const PPixmap &p);

} // namespace cubestrip
