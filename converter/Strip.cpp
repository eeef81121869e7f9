// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "converter/Strip.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "pixmap/PixmapOps.h"
#include "runtime/Progress.h"

namespace cubestrip {

namespace {

struct FaceCell {
    int col;
    int row;
    int quarterTurnsClockwise; // 0, 1, 2, or 3 for one counter-clockwise turn
};

// Face index = place in the strip, counted from the left.
constexpr FaceCell kFaces[6] = {
    {2, 1, 3},                                  // one quarter turn counter-clockwise
    {0, 1, 1},                                  // one quarter turn clockwise
    {1, 3, 0}, {1, 1, 0}, {1, 0, 0}, {1, 2, 2}, // half turn
};

// Formats whose ReadPixel / WritePixel agree with ConvertPixels' expand and
// reduce, so whole rows may be converted instead of single pixels.
bool HasPixelAccess(int format) { return format >= FMT_I8 && format <= FMT_RGBA8888; }

bool RectInside(const TPixmap &p, int x, int y, int w, int h)
{
    return x >= 0 && y >= 0 && int64_t(x) + w <= p.width && int64_t(y) + h <= p.height;
}

// Writes src turned by the given number of clockwise quarter turns into dst,
// whose size is already the turned size. Bytes are copied unconverted.
template <class Pixel> void TurnPixels(const TPixmap &src, TPixmap &dst, int turns)
{
    const int w = src.width;
    const int h = src.height;
    const uint8_t *const base = src.pixels;
    const int64_t pitch = src.pitch;
    // Source step per destination column and the address of destination
    // pixel (0, y), as index arithmetic over the source rows.
    int64_t step = 0;
    auto rowStart = [&](int y) -> const uint8_t * {
        switch (turns) {
        case 1: return base + (h - 1) * pitch + int64_t(y) * sizeof(Pixel);         // (y, h-1-x)
        case 2: return base + (h - 1 - y) * pitch + int64_t(w - 1) * sizeof(Pixel); // (w-1-x, h-1-y)
        case 3: return base + int64_t(w - 1 - y) * sizeof(Pixel);                   // (w-1-y, x)
        default: return base + y * pitch;
        }
    };
    switch (turns) {
    case 1: step = -pitch; break;
    case 2: step = -int64_t(sizeof(Pixel)); break;
    case 3: step = pitch; break;
    default: step = sizeof(Pixel); break;
    }
    // Tiles keep both the rows read and the rows written in cache.
    constexpr int kTile = 32;
    for (int ty = 0; ty < dst.height; ty += kTile) {
        const int yEnd = ty + kTile < dst.height ? ty + kTile : dst.height;
        for (int tx = 0; tx < dst.width; tx += kTile) {
            const int xEnd = tx + kTile < dst.width ? tx + kTile : dst.width;
            for (int y = ty; y < yEnd; ++y) {
                uint8_t *out = dst.pixels + int64_t(y) * dst.pitch + int64_t(tx) * sizeof(Pixel);
                const uint8_t *in = rowStart(y) + tx * step;
                for (int x = tx; x < xEnd; ++x, out += sizeof(Pixel), in += step)
                    std::memcpy(out, in, sizeof(Pixel));
            }
        }
    }
}

struct Pixel3 {
    uint8_t b[3];
};

void TurnInto(const TPixmap &src, TPixmap &dst, int turns)
{
    switch (BytesPerPixel(src.format)) {
    case 1: TurnPixels<uint8_t>(src, dst, turns); break;
    case 3: TurnPixels<Pixel3>(src, dst, turns); break;
    case 4: TurnPixels<uint32_t>(src, dst, turns); break;
    default: break;
    }
}

void CheckStripSize(int64_t width, int64_t height)
{
    if (width > INT_MAX || height > INT_MAX)
        throw TRuntimeException(std::string_view("Strip size out of range"));
}

} // namespace

bool PixelInBounds(const PPixmap &p, int x, int y)
{
    return x >= 0 && x <= p->width - 1 && y >= 0 && y <= p->height - 1;
}

int ReadPixelClipped(const PPixmap &p, int x, int y)
{
    return PixelInBounds(p, x, y) ? p->ReadPixel(x, y) : 0;
}

void WritePixelClipped(const PPixmap &p, int x, int y, int argb)
{
    if (PixelInBounds(p, x, y))
        p->WritePixel(x, y, argb);
}

void CopyPixelRect(int sx, int sy, int w, int h, int dx, int dy, const PPixmap &src, const PPixmap &dst)
{
    if (w <= 0 || h <= 0)
        return;
    if (src && HasPixelAccess(src->format) && HasPixelAccess(dst->format) && RectInside(*src, sx, sy, w, h) &&
        RectInside(*dst, dx, dy, w, h)) {
        // Nothing is clipped: whole rows give the same bytes as pixel by pixel.
        for (int j = 0; j < h; ++j)
            ConvertPixels(src->PixelPtr(sx, sy + j), src->format, dst->PixelPtr(dx, dy + j), dst->format, w);
        return;
    }
    for (int i = 0; i < w; ++i)
        for (int j = 0; j < h; ++j)
            WritePixelClipped(dst, dx + i, dy + j, src ? ReadPixelClipped(src, sx + i, sy + j) : 0);
}

PPixmap RotateQuarter(const PPixmap &src, bool clockwise)
{
    PPixmap result = TPixmap::Create(src->height, src->width, src->format, 4);
    TurnInto(*src, *result, clockwise ? 1 : 3);
    return result;
}

PPixmap AssembleStrip(const PPixmap &image, int edge, int factor)
{
    const int size = edge / factor;
    const int64_t width = int64_t(edge) * 6 / factor;
    CheckStripSize(width, size);
    PPixmap strip = TPixmap::Create(static_cast<int>(width), size, FMT_RGBA8888, 4);
    if (size == 0)
        return strip;

    // One face buffer serves all six faces in turn. Turned faces go straight
    // into the strip; when the factor divides the edge, the shrink (the mean of
    // the middle 2 x 2 of each block) comes out the same before or after a
    // turn, so it runs first, on the unturned face, and the turn moves a
    // quarter of the pixels.
    PPixmap cut = TPixmap::Create(edge, edge, FMT_RGBA8888, 4);
    const bool shrinkFirst = edge % factor == 0;
    PPixmap turned = factor > 1 && !shrinkFirst ? TPixmap::Create(edge, edge, FMT_RGBA8888, 4) : nullptr;
    for (int i = 0; i < 6; ++i) {
        ReportProgress(PROGRESS_BUILDING, i, 6);
        const FaceCell &cell = kFaces[i];
        const int left = static_cast<int>(int64_t(edge) * i / factor);
        const int turns = cell.quarterTurnsClockwise;
        if (factor == 1 && turns == 0) {
            CopyPixelRect(cell.col * edge, cell.row * edge, edge, edge, left, 0, image, strip);
            continue;
        }
        CopyPixelRect(cell.col * edge, cell.row * edge, edge, edge, 0, 0, image, cut);
        PPixmap face = cut;
        if (factor > 1 && !shrinkFirst) {
            if (turns != 0) {
                TurnInto(*cut, *turned, turns);
                face = turned;
            }
            face = ResizePixmap(face, size, size);
            CopyPixelRect(0, 0, size, size, left, 0, face, strip);
            continue;
        }
        if (factor > 1)
            face = ResizePixmap(face, size, size);
        PPixmap target = strip->Window(left, 0, size, size);
        if (turns == 0)
            CopyPixelRect(0, 0, size, size, 0, 0, face, target);
        else
            TurnInto(*face, *target, turns);
    }
    return strip;
}

} // namespace cubestrip
