// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include "../pixmap/Pixmap.h"
#include "../runtime/Api.h"

namespace cubestrip CUBESTRIP_API {

// Cuts the six faces out of a 3 x 4 cross of edge x edge cells, turns faces
// 0, 1 and 5, shrinks each by factor and lays them left to right in one
// FMT_RGBA8888 strip of (edge * 6) / factor x edge / factor pixels.
PPixmap AssembleStrip(const PPixmap &image, int edge, int factor);

// Copies a w x h rectangle pixel by pixel through the clipped accessors; a
// null src writes 0 everywhere.
void CopyPixelRect(int sx, int sy, int w, int h, int dx, int dy, const PPixmap &src, const PPixmap &dst);
int ReadPixelClipped(const PPixmap &p, int x, int y);
void WritePixelClipped(const PPixmap &p, int x, int y, int argb);
bool PixelInBounds(const PPixmap &p, int x, int y);
// A new pixmap turned by a quarter turn; bytes are copied unconverted.
PPixmap RotateQuarter(const PPixmap &src, bool clockwise);

} // namespace cubestrip
