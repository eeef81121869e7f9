// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <memory>

#include "../pixmap/Pixmap.h"
#include "../runtime/Api.h"
#include "../runtime/Result.h"

namespace cubestrip {

// How the faces lie in the cross: upright (3 x 4 cells), lying (4 x 3), or,
// where a cross is read from a file, whichever its shape is (see
// FindCrossShape).
enum class TCrossLayout : int { Vertical, Horizontal, Auto };

// How a face is shrunk by the factor: the mean of the middle 2 x 2 of each
// block (a bilinear sample at its centre, the program's), or the mean of the
// whole block.
enum class TShrinkFilter : int { Bilinear, Box };

// How a strip is cut and shrunk beyond its edge and factor.
struct CUBESTRIP_API TStripStyle {
    TCrossLayout layout = TCrossLayout::Vertical; // Vertical or Horizontal; Auto is refused here
    TShrinkFilter filter = TShrinkFilter::Bilinear;
    bool linear = false; // shrink R, G, B in linear light (sRGB curve)
};

// Whether AssembleStrip, TStripBuilder and SaveStripPNG take these
// arguments, and if not, why: the image must be there and hold the style's
// cross of edge x edge cells (3 x 4, or 4 x 3 lying), the factor must be 1,
// 2, 4, 8, 16 or 32, the style's layout Vertical or Horizontal and its filter
// a known one, and the strip's width must fit an int. An edge below the
// factor passes: its strip has no rows; so does edge 0.
CUBESTRIP_API TStatus CheckStripArguments(const PPixmap &image, int edge, int factor,
                                          const TStripStyle &style = {});
// Its first check: the factor alone.
CUBESTRIP_API TStatus CheckStripFactor(int factor);

// Cuts the six faces out of a 3 x 4 cross of edge x edge cells, turns faces
// 0, 1 and 5, shrinks each by factor and lays them left to right in one
// FMT_RGBA8888 strip of (edge * 6) / factor x edge / factor pixels. A lying
// cross (4 x 3 cells) is read as the upright one it folds into: the cell at
// the right end of its middle row, turned by a half turn, is the upright
// cross's bottom cell. Built a band of rows at a time by TStripBuilder.
// Raises TRuntimeException with CheckStripArguments' reason for arguments it
// refuses.
CUBESTRIP_API PPixmap AssembleStrip(const PPixmap &image, int edge, int factor,
                                    const TStripStyle &style = {});

// Makes AssembleStrip's strip a band of rows at a time, into the caller's
// memory, so that the whole strip need never exist; each row comes out as
// AssembleStrip gives it. Holds the image; one builder serves one thread.
class CUBESTRIP_API TStripBuilder {
  public:
    // Raises TRuntimeException with CheckStripArguments' reason for
    // arguments it refuses.
    TStripBuilder(PPixmap image, int edge, int factor, const TStripStyle &style = {});
    TStripBuilder(const TStripBuilder &) = delete;
    TStripBuilder &operator=(const TStripBuilder &) = delete;

    ~TStripBuilder();
    int Width() const;
    int Height() const;
    // Strip rows [y0, y1) into the top y1 - y0 rows of band, an
    // FMT_RGBA8888 pixmap at least Width() wide; every pixel of those rows up
    // to Width() is written. Raises TRuntimeException for a band that does
    // not fit.
    void BuildRows(int y0, int y1, const PPixmap &band);

  private:
    struct TState;
    std::unique_ptr<TState> _state;
};

// Copies a w x h rectangle pixel by pixel through the clipped accessors; a
// null src writes 0 everywhere.
CUBESTRIP_API void CopyPixelRect(int sx, int sy, int w, int h, int dx, int dy, const PPixmap &src,
                                 const PPixmap &dst);
CUBESTRIP_API int ReadPixelClipped(const PPixmap &p, int x, int y);
CUBESTRIP_API void WritePixelClipped(const PPixmap &p, int x, int y, int argb);
CUBESTRIP_API bool PixelInBounds(const PPixmap &p, int x, int y);
// A new pixmap turned by a quarter turn; bytes are copied unconverted.
CUBESTRIP_API PPixmap RotateQuarter(const PPixmap &src, bool clockwise);

} // namespace cubestrip
