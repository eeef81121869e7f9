// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "pixmap/PixmapOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "pixmap/SrgbCurve.h"

namespace cubestrip {

// The blend must round like an x87 extended register: a 64-bit significand.
static_assert(std::numeric_limits<long double>::digits >= 64, "bilinear blend needs extended precision");

namespace {

// Sampling reads four bytes R, G, B, A per pixel.
PPixmap WorkCopy(const PPixmap &src)
{
    return src->format == FMT_RGBA8888 ? src : src->Convert(FMT_RGBA8888);
}

// The single-precision quotient from / to, rounded once. Both ints are exact
// in extended precision, and a quotient of ints below 2^31 never lies within
// 2^-62 (relative) of a float halfway point unless it is one, so the extended
// rounding cannot tip the second one.
float ScaleFactor(int from, int to) { return float(static_cast<long double>(from) / to); }

// Where target index i samples: (i + 0.5) * scale - 0.5. For any side that
// fits an int this is exact in extended precision (the product has at most
// 56 significant bits, the difference at most log2(target side) + 26), so
// the only rounding is the final one to single precision.
float SamplePoint(int i, float scale)
{
    return float((static_cast<long double>(i) + 0.5L) * static_cast<long double>(scale) - 0.5L);
}

// One direction of a sample: the first source index, the fraction towards the
// next one and whether there is a next one (1) or the edge is read alone (0).
struct Tap {
    int index;
    float frac;
    int step;
};

Tap SampleTap(int i, float scale, int sourceSize)
{
    const float r = SamplePoint(i, scale);
    const float whole = std::floor(r);
    Tap t{int(whole), r - whole, 1};
    if (t.index < 0)
        t = {0, 0.0f, 0};
    else if (t.index >= sourceSize - 1)
        t = {sourceSize - 1, 0.0f, 0};
    return t;
}

uint8_t Blend(int a, int b, int c, int d, float fx, float fy)
{
    using Ext = long double;
    const Ext top = Ext(a) + (Ext(b) - Ext(a)) * Ext(fx);
    const Ext bottom = Ext(c) + (Ext(d) - Ext(c)) * Ext(fx);
    const Ext value = top + (bottom - top) * Ext(fy);
    // The blend of bytes stays within 0..255; the conversion truncates toward zero.
    return uint8_t(int(value));
}

// Blend's taps and weights on linear light, in double precision.
uint8_t BlendLinear(const TSrgbCurve &curve, int a, int b, int c, int d, float fx, float fy)
{
    const double la = curve.ToLinear(uint8_t(a)), lb = curve.ToLinear(uint8_t(b));
    const double lc = curve.ToLinear(uint8_t(c)), ld = curve.ToLinear(uint8_t(d));
    const double top = la + (lb - la) * double(fx);
    const double bottom = lc + (ld - lc) * double(fx);
    return curve.FromLinear(top + (bottom - top) * double(fy));
}

// Hands out the RGBA row to sample into: the result's own row when it is in
// the hub format, else a buffer converted into the result row afterwards.
class TargetRows {
  public:
    explicit TargetRows(const PPixmap &result) : _result(result)
    {
        if (result->format != FMT_RGBA8888)
            _buffer.resize(size_t(result->width) * 4);
    }
    uint8_t *Row(int y) { return _buffer.empty() ? _result->PixelPtr(0, y) : _buffer.data(); }
    void Finish(int y)
    {
        if (!_buffer.empty())
            ConvertPixels(_buffer.data(), FMT_RGBA8888, _result->PixelPtr(0, y), _result->format,
                          _result->width);
    }

  private:
    const PPixmap &_result;
    std::vector<uint8_t> _buffer;
};

// The region of a resample from a fullWidth x fullHeight source to width x
// height that starts at target pixel (x0, y0) and is result's size, read from
// p, which holds the source's pixels from (left, top) on.
struct Region {
    int left, top;
    int fullWidth, fullHeight;
    int width, height;
    int x0, y0;
};

// LINEAR: R, G and B blended in linear light; alpha as it is.
template <bool LINEAR> void SampleGeneral(const TPixmap &p, const Region &r, const PPixmap &result)
{
    const TSrgbCurve *curve = LINEAR ? &TSrgbCurve::Get() : nullptr;
    const float sx = ScaleFactor(r.fullWidth, r.width);
    const float sy = ScaleFactor(r.fullHeight, r.height);
    std::vector<Tap> columns(static_cast<size_t>(result->width));
    for (int x = 0; x < result->width; ++x) {
        columns[size_t(x)] = SampleTap(r.x0 + x, sx, r.fullWidth);
        columns[size_t(x)].index -= r.left;
    }

    TargetRows rows(result);
    for (int y = 0; y < result->height; ++y) {
        const Tap row = SampleTap(r.y0 + y, sy, r.fullHeight);
        const uint8_t *line = p.PixelPtr(0, row.index - r.top);
        const ptrdiff_t rowStep = row.step ? p.pitch : 0;
        uint8_t *out = rows.Row(y);
        for (int x = 0; x < result->width; ++x) {
            const Tap &col = columns[size_t(x)];
            const uint8_t *s = line + ptrdiff_t(col.index) * 4;
            const ptrdiff_t colStep = col.step * 4;
            for (int k = 0; k < 4; ++k)
                out[4 * x + k] = LINEAR && k < 3 ? BlendLinear(*curve, s[k], s[k + colStep], s[k + rowStep],
                                                               s[k + rowStep + colStep], col.frac, row.frac)
                                                 : Blend(s[k], s[k + colStep], s[k + rowStep],
                                                         s[k + rowStep + colStep], col.frac, row.frac);
        }
        rows.Finish(y);
    }
}

// Sides below 2^23 keep every sample point of a whole factor exact in single
// precision, which the shortcut below relies on.
constexpr int MAX_WHOLE_FACTOR_SIDE = 1 << 23;

// A block's sums stay exact: 255 x 64^2 in 32 bits, 64^2 table values of 40
// fractional bits in a double's 53.
constexpr int MAX_BOX_FACTOR = 64;

void RefuseNull(const PPixmap &src)
{
    if (!src)
        throw TRuntimeException(std::string_view("the image is null"));
}

bool WholeFactor(int from, int to)
{
    return to >= 1 && from >= to && from <= MAX_WHOLE_FACTOR_SIDE && from % to == 0;
}

// One target row from source rows top and bottom (the same row when the
// vertical factor is odd); COL_STEP is 4 when columns pair up, else 0.
// FACTOR fixes the horizontal factor at compile time for the common halving
// (0: taken from factor).
template <int COL_STEP, int FACTOR = 0>
void AverageRow(const uint8_t *__restrict top, const uint8_t *__restrict bottom, uint8_t *__restrict out,
                int width, int factor)
{
    const ptrdiff_t stride = ptrdiff_t(FACTOR ? FACTOR : factor) * 4;
    for (int x = 0; x < width; ++x) {
        const uint8_t *a = top + x * stride;
        const uint8_t *c = bottom + x * stride;
        for (int k = 0; k < 4; ++k)
            out[4 * x + k] = uint8_t((unsigned(a[k]) + a[k + COL_STEP] + c[k] + c[k + COL_STEP]) >> 2);
    }
}

// AverageRow in linear light. The four table values are multiples of 2^-40,
// so their sum and its quarter are exact: the very value Blend's formula
// gives with fractions 0.5 or 0 (a tap without a pair counts twice), and the
// same whatever order the pixels come in.
template <int COL_STEP>
void AverageRowLinear(const uint8_t *__restrict top, const uint8_t *__restrict bottom,
                      uint8_t *__restrict out, int width, int factor)
{
    const TSrgbCurve &curve = TSrgbCurve::Get();
    const ptrdiff_t stride = ptrdiff_t(factor) * 4;
    for (int x = 0; x < width; ++x) {
        const uint8_t *a = top + x * stride;
        const uint8_t *c = bottom + x * stride;
        for (int k = 0; k < 3; ++k)
            out[4 * x + k] = curve.FromLinear((curve.ToLinear(a[k]) + curve.ToLinear(a[k + COL_STEP]) +
                                               curve.ToLinear(c[k]) + curve.ToLinear(c[k + COL_STEP])) *
                                              0.25);
        out[4 * x + 3] = uint8_t((unsigned(a[3]) + a[3 + COL_STEP] + c[3] + c[3 + COL_STEP]) >> 2);
    }
}

// A whole factor f puts every sample point at the centre of its block of f
// source pixels: between the two middle pixels (fraction 0.5) when f is even,
// on the middle pixel (fraction 0) when f is odd, never at a clamped edge
// except for f = 1 where the fraction is 0 anyway. The extended blend is then
// exact, (a + b) / 2 per direction, so the value is floor((a + b + c + d) / 4)
// with b = a and d = c where a direction has no pair.
void SampleWholeFactors(const TPixmap &p, const Region &r, const PPixmap &result, bool linear)
{
    const int fx = r.fullWidth / r.width, fy = r.fullHeight / r.height;
    const int firstX = (fx - 1) / 2, firstY = (fy - 1) / 2;
    const ptrdiff_t rowStep = fy % 2 == 0 ? p.pitch : 0;
    const auto average = linear        ? (fx % 2 == 0 ? AverageRowLinear<4> : AverageRowLinear<0>)
                         : fx == 2     ? AverageRow<4, 2>
                         : fx % 2 == 0 ? AverageRow<4>
                                       : AverageRow<0>;

    TargetRows rows(result);
    for (int y = 0; y < result->height; ++y) {
        const uint8_t *top = p.PixelPtr(r.x0 * fx + firstX - r.left, (r.y0 + y) * fy + firstY - r.top);
        average(top, top + rowStep, rows.Row(y), result->width, fx);
        rows.Finish(y);
    }
}

template <int N> void ReverseRun(const uint8_t *__restrict s, uint8_t *__restrict d, int count)
{
    for (int x = 0; x < count; ++x)
        for (int k = 0; k < N; ++k)
            d[N * x + k] = s[N * (count - 1 - x) + k];
}

} // namespace

PPixmap ResizePixmapGeneral(const PPixmap &src, int width, int height)
{
    RefuseNull(src);
    PPixmap result = TPixmap::Create(width, height, src->format, 4);
    // An empty source has nothing to sample: the zero-filled result stands.
    if (width == 0 || height == 0 || src->width <= 0 || src->height <= 0)
        return result;
    SampleGeneral<false>(*WorkCopy(src), Region{0, 0, src->width, src->height, width, height, 0, 0}, result);
    return result;
}

PPixmap ResizePixmap(const PPixmap &src, int width, int height)
{
    RefuseNull(src);
    if (!WholeFactor(src->width, width) || !WholeFactor(src->height, height))
        return ResizePixmapGeneral(src, width, height);
    // Every sample of a same-size resample falls on a pixel centre, and each
    // format comes back unchanged from the hub, so this is a copy.
    if (width == src->width && height == src->height)
        return src->Copy();
    PPixmap result = TPixmap::Create(width, height, src->format, 4);
    SampleWholeFactors(*WorkCopy(src), Region{0, 0, src->width, src->height, width, height, 0, 0}, result,
                       false);
    return result;
}

void ResizeSpan(int from, int to, int first, int end, int *spanFirst, int *spanEnd)
{
    // The general taps read a superset of what the whole-factor shortcut
    // reads, and they only move forward as the target index grows.
    const float scale = ScaleFactor(from, to);
    const Tap low = SampleTap(first, scale, from);
    const Tap high = SampleTap(end - 1, scale, from);
    *spanFirst = low.index;
    *spanEnd = high.index + high.step + 1;
}

void ResizeRegion(const PPixmap &part, int left, int top, int fullWidth, int fullHeight, int width,
                  int height, int x0, int y0, const PPixmap &dst)
{
    ResizeRegion(part, left, top, fullWidth, fullHeight, width, height, x0, y0, dst, false);
}

void ResizeRegion(const PPixmap &part, int left, int top, int fullWidth, int fullHeight, int width,
                  int height, int x0, int y0, const PPixmap &dst, bool linear)
{
    if (dst->width <= 0 || dst->height <= 0 || fullWidth <= 0 || fullHeight <= 0)
        return;
    const PPixmap p = WorkCopy(part);
    const Region r{left, top, fullWidth, fullHeight, width, height, x0, y0};
    if (!WholeFactor(fullWidth, width) || !WholeFactor(fullHeight, height)) {
        if (linear)
            SampleGeneral<true>(*p, r, dst);
        else
            SampleGeneral<false>(*p, r, dst);
        return;
    }
    if (width == fullWidth && height == fullHeight) {
        // ResizePixmap's copy, in the hub format; a byte comes back from
        // linear light as it went in.
        TargetRows rows(dst);
        for (int y = 0; y < dst->height; ++y) {
            CopyPixels(p->PixelPtr(x0 - left, y0 + y - top), rows.Row(y), FMT_RGBA8888, dst->width);
            rows.Finish(y);
        }
        return;
    }
    SampleWholeFactors(*p, r, dst, linear);
}

namespace {

// Target row of a box shrink by 2 from source rows top and bottom: the
// rounded mean of each 2 x 2 block, as cheap as AverageRow's halving. Kept
// out of line: inlined into its caller it loses __restrict, and with it the
// vectorised loop (half the speed).
[[gnu::noinline]] void BoxRow2(const uint8_t *__restrict top, const uint8_t *__restrict bottom,
                               uint8_t *__restrict out, int width)
{
    const ptrdiff_t stride = 8;
    for (int x = 0; x < width; ++x) {
        const uint8_t *a = top + x * stride;
        const uint8_t *c = bottom + x * stride;
        for (int k = 0; k < 4; ++k)
            out[4 * x + k] = uint8_t((unsigned(a[k]) + a[k + 4] + c[k] + c[k + 4] + 2) >> 2);
    }
}

// Adds the factor pixels of each block of one source row into the block's
// four channel sums.
void AddBlockRow(const uint8_t *__restrict row, uint32_t *__restrict sums, int width, int factor)
{
    for (int x = 0; x < width; ++x) {
        const uint8_t *s = row + ptrdiff_t(x) * factor * 4;
        uint32_t r = 0, g = 0, b = 0, a = 0;
        for (int i = 0; i < factor; ++i, s += 4)
            r += s[0], g += s[1], b += s[2], a += s[3];
        sums[4 * x] += r, sums[4 * x + 1] += g, sums[4 * x + 2] += b, sums[4 * x + 3] += a;
    }
}

// The same with R, G and B in linear light; their sums are exact (at most
// 2^12 table values of 40 fractional bits), alpha's are whole numbers.
void AddBlockRowLinear(const TSrgbCurve &curve, const uint8_t *__restrict row, double *__restrict light,
                       uint32_t *__restrict alpha, int width, int factor)
{
    for (int x = 0; x < width; ++x) {
        const uint8_t *s = row + ptrdiff_t(x) * factor * 4;
        double r = 0, g = 0, b = 0;
        uint32_t a = 0;
        for (int i = 0; i < factor; ++i, s += 4)
            r += curve.ToLinear(s[0]), g += curve.ToLinear(s[1]), b += curve.ToLinear(s[2]), a += s[3];
        light[3 * x] += r, light[3 * x + 1] += g, light[3 * x + 2] += b, alpha[x] += a;
    }
}

} // namespace

void ShrinkBoxRegion(const PPixmap &part, int left, int top, int factor, int x0, int y0, const PPixmap &dst,
                     bool linear)
{
    if (dst->width <= 0 || dst->height <= 0 || factor < 1)
        return;
    if (factor > MAX_BOX_FACTOR)
        throw TRuntimeException(std::string_view("Box factor out of range"));
    const PPixmap p = WorkCopy(part);
    const int width = dst->width;
    const uint32_t n = uint32_t(factor) * uint32_t(factor);
    // Row j of the blocks of target row y, from their first column, in p.
    auto sourceRow = [&](int y, int j) {
        return p->PixelPtr((x0 * factor) - left, (y0 + y) * factor + j - top);
    };

    TargetRows rows(dst);
    if (!linear && factor == 2) {
        for (int y = 0; y < dst->height; ++y) {
            BoxRow2(sourceRow(y, 0), sourceRow(y, 1), rows.Row(y), width);
            rows.Finish(y);
        }
        return;
    }
    std::vector<uint32_t> sums(size_t(width) * (linear ? 1 : 4));
    std::vector<double> light(linear ? size_t(width) * 3 : 0);
    const TSrgbCurve *curve = linear ? &TSrgbCurve::Get() : nullptr;
    for (int y = 0; y < dst->height; ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        std::fill(light.begin(), light.end(), 0.0);
        for (int j = 0; j < factor; ++j) {
            if (linear)
                AddBlockRowLinear(*curve, sourceRow(y, j), light.data(), sums.data(), width, factor);
            else
                AddBlockRow(sourceRow(y, j), sums.data(), width, factor);
        }
        uint8_t *out = rows.Row(y);
        if (linear) {
            for (int x = 0; x < width; ++x) {
                for (int k = 0; k < 3; ++k)
                    out[4 * x + k] = curve->FromLinear(light[size_t(3 * x + k)] / n);
                out[4 * x + 3] = uint8_t((sums[size_t(x)] + n / 2) / n);
            }
        } else {
            for (size_t i = 0; i < sums.size(); ++i)
                out[i] = uint8_t((sums[i] + n / 2) / n);
        }
        rows.Finish(y);
    }
}

PPixmap ShrinkPixmapBox(const PPixmap &src, int factor, bool linear)
{
    RefuseNull(src);
    if (factor < 1 || factor > MAX_BOX_FACTOR)
        throw TRuntimeException(std::string_view("Box factor out of range"));
    PPixmap result = TPixmap::Create(src->width / factor, src->height / factor, src->format, 4);
    ShrinkBoxRegion(src, 0, 0, factor, 0, 0, result, linear);
    return result;
}

PPixmap FlipPixmapLeftRight(const PPixmap &src)
{
    // Byte for byte, as pasting one-pixel columns in the same format would be.
    PPixmap result = TPixmap::Create(src->width, src->height, src->format, 4);
    const int bpp = BytesPerPixel(src->format);
    for (int y = 0; y < src->height; ++y) {
        const uint8_t *s = src->PixelPtr(0, y);
        uint8_t *d = result->PixelPtr(0, y);
        switch (bpp) {
        case 1: ReverseRun<1>(s, d, src->width); break;
        case 3: ReverseRun<3>(s, d, src->width); break;
        case 4: ReverseRun<4>(s, d, src->width); break;
        default: break;
        }
    }
    return result;
}

PPixmap FlipPixmapTopBottom(const PPixmap &src)
{
    PPixmap result = TPixmap::Create(src->width, src->height, src->format, 4);
    for (int y = 0; y < src->height; ++y)
        CopyPixels(src->PixelPtr(0, src->height - 1 - y), result->PixelPtr(0, y), src->format, src->width);
    return result;
}

PPixmap ColourKeyPixmap(const PPixmap &src, int red, int green, int blue)
{
    const PPixmap p = WorkCopy(src);
    PPixmap result = TPixmap::Create(p->width, p->height, FMT_RGBA8888, 4);
    const int width = p->width, height = p->height;
    auto isKey = [&](const uint8_t *px) { return px[0] == red && px[1] == green && px[2] == blue; };

    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t *s = p->PixelPtr(x, y);
            uint8_t *d = result->PixelPtr(x, y);
            if (!isKey(s)) {
                d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = 255;
                continue;
            }
            // A key pixel takes the mean colour of its non-key neighbours, so
            // edges blended with a transparent pixel do not darken.
            int sum[3] = {0, 0, 0}, n = 0;
            for (int ny = std::max(0, y - 1); ny <= std::min(height - 1, y + 1); ++ny)
                for (int nx = std::max(0, x - 1); nx <= std::min(width - 1, x + 1); ++nx) {
                    const uint8_t *q = p->PixelPtr(nx, ny);
                    if (isKey(q))
                        continue;
                    sum[0] += q[0], sum[1] += q[1], sum[2] += q[2];
                    ++n;
                }
            for (int k = 0; k < 3; ++k)
                d[k] = n > 0 ? uint8_t(sum[k] / n) : 0;
            d[3] = 0;
        }
    }
    return result;
}

} // namespace cubestrip
