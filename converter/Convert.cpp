// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "converter/Convert.h"

#include <cstdint>
#include <memory>
#include <string>

#include "codecs/PixmapLoader.h"
#include "codecs/PngWriter.h"
#include "converter/Strip.h"
#include "converter/StripSave.h"

namespace cubestrip {

namespace {

// The program saves its strips at this level; the strip must be its file.
constexpr int kCompression = 5;

TString Number(int64_t n) { return StringFromBytes(std::to_string(n)); }

// Values outside the enums are refused, so that no caller gets a strip
// other than the one asked for.
TStatus CheckOptions(const TConvertOptions &options)
{
    // ConvertCross later divides by the factor, so this refusal has to come before that
    // arithmetic. The failure is handed on with its reason unchanged.
    if (const TStatus factor = CheckStripFactor(options.factor); !factor)
        return factor;
    // An enum class can hold a number outside its named values through a cast, so the default
    // branch can be reached.
    switch (options.layout) {
    case TCrossLayout::Vertical:
    case TCrossLayout::Horizontal:
    case TCrossLayout::Auto: break;
    default: return TFailure(std::string_view("the cross layout is unknown"));
    }
    switch (options.filter) {
    case TShrinkFilter::Bilinear:
    case TShrinkFilter::Box: break;
    default: return TFailure(std::string_view("the shrink filter is unknown"));
    }
    return {};
}

} // namespace

// Describes a mismatch without testing for one; the caller has already compared the quotients. For
// 400 x 300 it reports edges of 133 and 75, then adds the hint, since 400 / 4 and 300 / 3 are both
// 100.
TString CrossShapeReason(int width, int height)
{
    TString reason = u"the image is " + Number(width) + u" x " + Number(height) +
                     u" pixels, not 3:4: width / 3 gives a face edge of " + Number(width / 3) +
                     u", height / 4 one of " + Number(height / 4);
    // Without the test for more than 0, tiny images would get the hint too: 3 x 2 gives 0 for both
    // quotients.
    if (width / 4 == height / 3 && width / 4 > 0)
        reason += u"; it looks like a horizontal cross of 4 x 3 faces, and cubestrip reads upright crosses "
                  u"of 3 x 4";
    return reason;
}

namespace {

// The counterpart of CrossShapeReason for a refused horizontal layout: 300 x 400 reports 75 and
// 133, and gets the hint because 300 / 3 and 400 / 4 are both 100.
TString LyingShapeReason(int width, int height)
{
    TString reason = u"the image is " + Number(width) + u" x " + Number(height) +
                     u" pixels, not 4:3: width / 4 gives a face edge of " + Number(width / 4) +
                     u", height / 3 one of " + Number(height / 3);
    if (width / 3 == height / 4 && width / 3 > 0)
        reason += u"; it looks like an upright cross of 3 x 4 faces, and the horizontal layout was asked for";
    return reason;
}

// Used for Auto when both comparisons failed, so it shows all four quotients: 500 x 500 gives 166
// and 125 upright, 125 and 166 horizontal.
TString NeitherShapeReason(int width, int height)
{
    return u"the image is " + Number(width) + u" x " + Number(height) +
           u" pixels, neither 3:4 nor 4:3: width / 3 gives a face edge of " + Number(width / 3) +
           u" and height / 4 one of " + Number(height / 4) + u" for an upright cross; width / 4 gives " +
           Number(width / 4) + u" and height / 3 gives " + Number(height / 3) + u" for a horizontal one";
}

} // namespace

TResult<TCrossShape> FindCrossShape(int width, int height, TCrossLayout asked)
{
    // Integer division leaves some slack: 302 x 403 still counts as upright with an edge of 100.
    // An edge of 0 also passes here, and ConvertCross refuses it afterwards.
    const bool upright = width / 3 == height / 4;
    const bool lying = width / 4 == height / 3;
    switch (asked) {
    case TCrossLayout::Vertical:
        if (!upright)
            return TFailure(CrossShapeReason(width, height));
        return TCrossShape{TCrossLayout::Vertical, width / 3};
    case TCrossLayout::Horizontal:
        if (!lying)
            return TFailure(LyingShapeReason(width, height));
        return TCrossShape{TCrossLayout::Horizontal, width / 4};
    // Some images with a real face fit both ways too: 5 x 4 gives 1 for all four quotients and is
    // read as upright.
    case TCrossLayout::Auto:
        // Upright first: an image too small for a face fits both ways.
        if (upright)
            return TCrossShape{TCrossLayout::Vertical, width / 3};
        if (lying)
            return TCrossShape{TCrossLayout::Horizontal, width / 4};
        return TFailure(NeitherShapeReason(width, height));
    default: return TFailure(std::string_view("the cross layout is unknown"));
    }
}

// Expects a pair for which edge / factor is 0, such as edge 20 with factor 32, and only words the
// reason.
TString EmptyStripReason(int edge, int factor)
{
    if (edge == 0)
        return u"the face edge is 0, so the strip would be empty";
    return u"the face edge (" + Number(edge) + u") is smaller than the factor (" + Number(factor) +
           u"), so the strip would be empty";
}

TResult<TConvertInfo> ConvertCross(const TSource &source, const TSource &target,
                                   const TConvertOptions &options)
{
    if (const TStatus accepted = CheckOptions(options); !accepted)
        return accepted.Failure();
    const int factor = options.factor;

    // With no hook of its own, the call reports as any other does.
    std::unique_ptr<TProgressScope> scope;
    // Held outside the if so that the scope lasts through both loading and saving, and ends on
    // every return.
    if (options.progress)
        scope = std::make_unique<TProgressScope>(options.progress);

    const PPixmap cross = scope ? LoadPixmapReportingProgress(source) : LoadPixmap(source);
    if (!cross)
        return TFailure(LastLoadRefusal());
    const TResult<TCrossShape> shape = FindCrossShape(cross->width, cross->height, options.layout);
    if (!shape)
        return shape.Failure();
    const int edge = shape->edge;
    // This quotient is the strip's height; it also catches an edge of 0.
    if (edge / factor == 0)
        return TFailure(EmptyStripReason(edge, factor));

    // Takes the layout that was found, not the one asked for, which may still be Auto.
    const TStripStyle style{shape->layout, options.filter, options.linear};
    if (!SaveStripPNG(cross, edge, factor, style, target, kCompression))
        return TFailure(LastSaveFailure());
    // The width is multiplied before dividing, in 64 bits so that edge * 6 cannot overflow. It
    // need not be six times the height: edge 101 with factor 2 gives 303 x 50.
    return TConvertInfo{static_cast<int>(int64_t(edge) * 6 / factor), edge / factor, edge, factor,
                        shape->layout};
}

} // namespace cubestrip
