// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "converter/Strip.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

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

// The lying cross folds into the upright one: every cell keeps its place but
// the right end of the middle row, which a half turn makes the bottom cell.
constexpr FaceCell kLyingFaces[6] = {
    {2, 1, 3}, {0, 1, 1}, {3, 1, 2}, {1, 1, 0}, {1, 0, 0}, {1, 2, 2},
};

// The cross's size in cells.
struct CrossCells {
    int columns;
    int rows;
};

CrossCells CellsOf(TCrossLayout layout)
{
    return layout == TCrossLayout::Horizontal ? CrossCells{4, 3} : CrossCells{3, 4};
}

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

TString Number(int64_t n) { return StringFromBytes(std::to_string(n)); }

} // namespace

TStatus CheckStripFactor(int factor)
{
    if (factor < 1 || factor > 32 || (factor & (factor - 1)) != 0)
        return TFailure(u"the factor must be 1, 2, 4, 8, 16 or 32; this one is " + Number(factor));
    return {};
}

TStatus CheckStripArguments(const PPixmap &image, int edge, int factor, const TStripStyle &style)
{
    if (const TStatus accepted = CheckStripFactor(factor); !accepted)
        return accepted;
    switch (style.layout) {
    case TCrossLayout::Vertical:
    case TCrossLayout::Horizontal: break;
    case TCrossLayout::Auto:
        return TFailure(std::string_view("a strip is cut from a vertical or a horizontal cross; auto is for "
                                         "finding which one an image holds"));
    default: return TFailure(std::string_view("the cross layout is unknown"));
    }
    switch (style.filter) {
    case TShrinkFilter::Bilinear:
    case TShrinkFilter::Box: break;
    default: return TFailure(std::string_view("the shrink filter is unknown"));
    }
    // Edge 0 (a cross too small for a face) gives an empty strip, as a face
    // smaller than the factor does; a negative one is no edge at all.
    if (edge < 0)
        return TFailure(u"the face edge must not be negative; this one is " + Number(edge));
    if (!image)
        return TFailure(std::string_view("the image is null"));
    const CrossCells cells = CellsOf(style.layout);
    if (int64_t(edge) * cells.columns > image->width || int64_t(edge) * cells.rows > image->height)
        return TFailure(u"the face edge (" + Number(edge) + u") needs a cross of " +
                        Number(int64_t(edge) * cells.columns) + u" x " + Number(int64_t(edge) * cells.rows) +
                        u" pixels; the image is " + Number(image->width) + u" x " + Number(image->height));
    const int64_t width = int64_t(edge) * 6 / factor;
    if (width > INT_MAX)
        return TFailure(u"the strip would be " + Number(width) + u" pixels wide, more than a pixmap can be");
    return {};
}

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

namespace {

// The rows [r0, r1) of a side x side face turned by the given number of
// clockwise quarter turns come from this rectangle of the unturned face.
struct TRect {
    int x, y, w, h;
};

TRect TurnedRowsSource(int turns, int side, int r0, int r1)
{
    const int n = r1 - r0;
    switch (turns) {
    case 1: return {r0, 0, n, side};
    case 2: return {0, side - r1, side, n};
    case 3: return {side - r1, 0, n, side};
    default: return {0, r0, side, n};
    }
}

// Rows per band of AssembleStrip: turned faces read this many pixels of each
// cross row at a time.
constexpr int kAssemblyBandRows = 64;

} // namespace

// What a builder holds, and the work of one face.
struct TStripBuilder::TState {
    TState(PPixmap image, int edge, int factor, const TStripStyle &style);
    void BuildRows(int y0, int y1, const PPixmap &band);
    void BuildFace(int face, int y0, int y1, const PPixmap &target);
    // The indices [*a, *b) of a face edge long that the shrunk indices
    // [first, end) read.
    void Span(int first, int end, int *a, int *b) const;
    // The dst-sized region from shrunk pixel (x0, y0) of a face, from part,
    // which holds the face's pixels from (left, top) on.
    void Shrink(const PPixmap &part, int left, int top, int x0, int y0, const PPixmap &dst) const;
    // A w x h FMT_RGBA8888 pixmap over scratch buffer k, kept from band to band.
    PPixmap Scratch(int k, int w, int h);

    PPixmap _image;
    int _edge;
    int _factor;
    TStripStyle _style;
    const FaceCell *_faces;
    int _size;  // a shrunk face's side, the strip's height
    int _width; // the strip's width
    PPixmap _scratch[2];
};

TStripBuilder::TState::TState(PPixmap image, int edge, int factor, const TStripStyle &style)
    : _image(std::move(image)), _edge(edge), _factor(factor), _style(style),
      _faces(style.layout == TCrossLayout::Horizontal ? kLyingFaces : kFaces), _size(0), _width(0)
{
    if (const TStatus accepted = CheckStripArguments(_image, edge, factor, style); !accepted)
        throw TRuntimeException(accepted.Reason());
    _size = edge / factor;
    const int64_t width = int64_t(edge) * 6 / factor;
    CheckStripSize(width, _size);
    _width = static_cast<int>(width);
}

PPixmap TStripBuilder::TState::Scratch(int k, int w, int h)
{
    // Kept as one row of pixels, so that faces of either shape share it; a
    // pixmap, so that running out of memory says so as AssembleStrip would.
    PPixmap &buffer = _scratch[k];
    const int64_t pixels = int64_t(w) * h;
    if (pixels > INT_MAX)
        return TPixmap::Create(w, h, FMT_RGBA8888, 4);
    if (!buffer || buffer->width < pixels)
        buffer = TPixmap::Create(static_cast<int>(pixels), 1, FMT_RGBA8888, 4);
    PPixmap view = TPixmap::CreateStatic(buffer->pixels, w, h, w * 4, FMT_RGBA8888);
    view->_source = buffer;
    return view;
}

void TStripBuilder::TState::BuildRows(int y0, int y1, const PPixmap &band)
{
    if (y0 < 0 || y1 > _size || y0 >= y1)
        return;
    if (!band || band->format != FMT_RGBA8888 || band->width < _width || band->height < y1 - y0)
        throw TRuntimeException(std::string_view("Strip band too small"));
    const int n = y1 - y0;
    for (int i = 0; i < 6; ++i) {
        const int left = static_cast<int>(int64_t(_edge) * i / _factor);
        const int next = i < 5 ? static_cast<int>(int64_t(_edge) * (i + 1) / _factor) : _width;
        BuildFace(i, y0, y1, band->Window(left, 0, _size, n));
        // Columns that belong to no face (the factor does not divide the
        // edge) are transparent black.
        if (left + _size < next)
            for (int y = 0; y < n; ++y)
                std::memset(band->PixelPtr(left + _size, y), 0, size_t(next - left - _size) * 4);
    }
}

void TStripBuilder::TState::Span(int first, int end, int *a, int *b) const
{
    if (_style.filter == TShrinkFilter::Box) {
        *a = first * _factor;
        *b = end * _factor;
        return;
    }
    ResizeSpan(_edge, _size, first, end, a, b);
}

void TStripBuilder::TState::Shrink(const PPixmap &part, int left, int top, int x0, int y0,
                                   const PPixmap &dst) const
{
    if (_style.filter == TShrinkFilter::Box)
        ShrinkBoxRegion(part, left, top, _factor, x0, y0, dst, _style.linear);
    else
        ResizeRegion(part, left, top, _edge, _edge, _size, _size, x0, y0, dst, _style.linear);
}

// Each face is cut, turned and shrunk. When the factor divides the edge, the
// shrink (the mean of the middle 2 x 2 of each block, or of the whole block)
// comes out the same before or after a turn, so it runs first, on the
// unturned face, and the turn moves a fraction of the pixels; otherwise the
// face is turned, then shrunk. Only the pixels the band's rows need are cut:
// a turned face reads a narrow column of its cell, row by row, one tile after
// another.
void TStripBuilder::TState::BuildFace(int face, int y0, int y1, const PPixmap &target)
{
    const FaceCell &cell = _faces[face];
    const int cx = cell.col * _edge;
    const int cy = cell.row * _edge;
    const int turns = cell.quarterTurnsClockwise;

    if (_factor == 1) {
        const TRect r = TurnedRowsSource(turns, _edge, y0, y1);
        if (turns == 0) {
            CopyPixelRect(cx + r.x, cy + r.y, r.w, r.h, 0, 0, _image, target);
            return;
        }
        const PPixmap part = Scratch(0, r.w, r.h);
        CopyPixelRect(cx + r.x, cy + r.y, r.w, r.h, 0, 0, _image, part);
        TurnInto(*part, *target, turns);
        return;
    }

    if (_edge % _factor == 0) {
        // The rectangle of the shrunk, unturned face, then the cut pixels it samples.
        const TRect r = TurnedRowsSource(turns, _size, y0, y1);
        int sx0 = 0, sx1 = 0, sy0 = 0, sy1 = 0;
        Span(r.x, r.x + r.w, &sx0, &sx1);
        Span(r.y, r.y + r.h, &sy0, &sy1);
        const PPixmap part = Scratch(0, sx1 - sx0, sy1 - sy0);
        CopyPixelRect(cx + sx0, cy + sy0, sx1 - sx0, sy1 - sy0, 0, 0, _image, part);
        if (turns == 0) {
            Shrink(part, sx0, sy0, r.x, r.y, target);
            return;
        }
        const PPixmap shrunk = Scratch(1, r.w, r.h);
        Shrink(part, sx0, sy0, r.x, r.y, shrunk);
        TurnInto(*shrunk, *target, turns);
        return;
    }

    // The rows of the turned face the band samples, then where they lie in the cut.
    int a = 0, b = 0;
    Span(y0, y1, &a, &b);
    const TRect r = TurnedRowsSource(turns, _edge, a, b);
    const PPixmap part = Scratch(0, r.w, r.h);
    CopyPixelRect(cx + r.x, cy + r.y, r.w, r.h, 0, 0, _image, part);
    PPixmap turned = part;
    if (turns != 0) {
        turned = Scratch(1, _edge, b - a);
        TurnInto(*part, *turned, turns);
    }
    Shrink(turned, 0, a, 0, y0, target);
}

TStripBuilder::TStripBuilder(PPixmap image, int edge, int factor, const TStripStyle &style)
    : _state(std::make_unique<TState>(std::move(image), edge, factor, style))
{
}

TStripBuilder::~TStripBuilder() = default;

int TStripBuilder::Width() const { return _state->_width; }

int TStripBuilder::Height() const { return _state->_size; }

void TStripBuilder::BuildRows(int y0, int y1, const PPixmap &band) { _state->BuildRows(y0, y1, band); }

PPixmap AssembleStrip(const PPixmap &image, int edge, int factor, const TStripStyle &style)
{
    TStripBuilder builder(image, edge, factor, style);
    PPixmap strip = TPixmap::Create(builder.Width(), builder.Height(), FMT_RGBA8888, 4);
    for (int y0 = 0; y0 < builder.Height(); y0 += kAssemblyBandRows) {
        ReportProgress(PROGRESS_BUILDING, y0, builder.Height());
        const int y1 = std::min(y0 + kAssemblyBandRows, builder.Height());
        builder.BuildRows(y0, y1, strip->Window(0, y0, builder.Width(), y1 - y0));
    }
    return strip;
}

} // namespace cubestrip
