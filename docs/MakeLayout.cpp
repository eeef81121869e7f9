// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

// Draws the picture of the cross layout that the README and the man page
// explain: a 3 x 4 cross whose six face cells each carry their own colour,
// their face index and an arrow pointing up, and whose unused corner cells are
// grey and crossed out. Running cubestrip on it shows where every face lands
// in the strip and how it is turned. Integer drawing only, so the same program
// always writes the same pixels. With --horizontal it draws the 4 x 3 cross
// that folds into the same upright one: cubestrip makes the same strip of it.
// Usage: make_layout [--horizontal] OUT.png
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "codecs/PngWriter.h"

using namespace cubestrip;

namespace {

constexpr int kEdge = 96;
constexpr int kWidth = kEdge * 3;
constexpr int kHeight = kEdge * 4;

struct Rgb {
    uint8_t r, g, b;
};

// Face index -> the cell it is cut from (the converter's table, repeated here
// so the picture labels each cell with the face that comes out of it).
struct Cell {
    int col, row;
};
constexpr Cell kFaceCells[6] = {{2, 1}, {0, 1}, {1, 3}, {1, 1}, {1, 0}, {1, 2}};

constexpr Rgb kFaceColours[6] = {
    {232, 96, 84},   // red
    {244, 162, 64},  // orange
    {236, 214, 72},  // yellow
    {112, 192, 98},  // green
    {98, 156, 226},  // blue
    {180, 128, 212}, // purple
};
constexpr Rgb kInk = {24, 24, 28};
constexpr Rgb kUnused = {206, 206, 206};
constexpr Rgb kUnusedMark = {150, 150, 150};

// 5 x 7 digits 0-5; none of them looks the same turned, so turns show.
constexpr const char *kDigits[6][7] = {
    {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."},
    {"..#..", ".##..", "#.#..", "..#..", "..#..", "..#..", "#####"},
    {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"},
    {"####.", "....#", "....#", ".###.", "....#", "....#", "####."},
    {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."},
    {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."},
};
constexpr int kGlyphScale = 5;

class Canvas {
  public:
    Canvas(int width, int height) : _width(width), _height(height), _rgb(size_t(width) * height * 3, 0) {}

    void Put(int x, int y, Rgb c)
    {
        if (x < 0 || y < 0 || x >= _width || y >= _height)
            return;
        uint8_t *p = &_rgb[(size_t(y) * _width + size_t(x)) * 3];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }

    Rgb Get(int x, int y) const
    {
        const uint8_t *p = &_rgb[(size_t(y) * _width + size_t(x)) * 3];
        return {p[0], p[1], p[2]};
    }

    void Fill(int x0, int y0, int w, int h, Rgb c)
    {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                Put(x, y, c);
    }

    uint8_t *Pixels() { return _rgb.data(); }
    int Width() const { return _width; }
    int Height() const { return _height; }

  private:
    int _width, _height;
    std::vector<uint8_t> _rgb;
};

Rgb Darker(Rgb c) { return {uint8_t(c.r * 3 / 5), uint8_t(c.g * 3 / 5), uint8_t(c.b * 3 / 5)}; }

void Border(Canvas &canvas, int x0, int y0, Rgb c)
{
    constexpr int t = 2;
    canvas.Fill(x0, y0, kEdge, t, c);
    canvas.Fill(x0, y0 + kEdge - t, kEdge, t, c);
    canvas.Fill(x0, y0, t, kEdge, c);
    canvas.Fill(x0 + kEdge - t, y0, t, kEdge, c);
}

// An arrow pointing to the top of the cell, centred on the cell's middle
// line. Distances are measured in half pixels from that line so both sides
// come out as mirror images.
void UpArrow(Canvas &canvas, int x0, int y0)
{
    constexpr int tip = 10, headBase = 32, headHalf = 18, shaftHalf = 5, shaftEnd = 46;
    for (int y = tip; y < shaftEnd; ++y) {
        int half = y < headBase ? (y - tip) * headHalf / (headBase - tip) : shaftHalf;
        for (int x = 0; x < kEdge; ++x) {
            int offset = 2 * x + 1 - kEdge;
            if (offset < 0)
                offset = -offset;
            if (offset <= 2 * half + 1)
                canvas.Put(x0 + x, y0 + y, kInk);
        }
    }
}

void Digit(Canvas &canvas, int x0, int y0, int digit)
{
    constexpr int w = 5 * kGlyphScale;
    const int left = x0 + (kEdge - w) / 2;
    const int top = y0 + 52;
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
            if (kDigits[digit][row][col] == '#')
                canvas.Fill(left + col * kGlyphScale, top + row * kGlyphScale, kGlyphScale, kGlyphScale,
                            kInk);
}

void UnusedCell(Canvas &canvas, int x0, int y0)
{
    canvas.Fill(x0, y0, kEdge, kEdge, kUnused);
    constexpr int margin = 14, thickness = 3;
    for (int i = margin; i < kEdge - margin; ++i) {
        for (int t = 0; t < thickness; ++t) {
            canvas.Put(x0 + i + t - 1, y0 + i, kUnusedMark);
            canvas.Put(x0 + kEdge - 1 - i - t + 1, y0 + i, kUnusedMark);
        }
    }
    Border(canvas, x0, y0, kUnusedMark);
}

void FaceCell(Canvas &canvas, int face)
{
    const int x0 = kFaceCells[face].col * kEdge;
    const int y0 = kFaceCells[face].row * kEdge;
    canvas.Fill(x0, y0, kEdge, kEdge, kFaceColours[face]);
    Border(canvas, x0, y0, Darker(kFaceColours[face]));
    UpArrow(canvas, x0, y0);
    Digit(canvas, x0, y0, face);
}

// The horizontal cross the upright one folds out of: its top three rows as
// they are, and the cell below the middle turned by a half into the right
// end of the middle row.
Canvas Unfolded(const Canvas &upright)
{
    Canvas wide(kEdge * 4, kEdge * 3);
    for (int y = 0; y < kEdge * 3; ++y)
        for (int x = 0; x < kEdge * 3; ++x)
            wide.Put(x, y, upright.Get(x, y));
    UnusedCell(wide, 3 * kEdge, 0);
    UnusedCell(wide, 3 * kEdge, 2 * kEdge);
    for (int v = 0; v < kEdge; ++v)
        for (int u = 0; u < kEdge; ++u)
            wide.Put(3 * kEdge + u, kEdge + v, upright.Get(kEdge + kEdge - 1 - u, 3 * kEdge + kEdge - 1 - v));
    return wide;
}

} // namespace

int main(int argc, char **argv)
{
    const bool horizontal = argc == 3 && std::string(argv[1]) == "--horizontal";
    if (argc != 2 && !horizontal) {
        std::fprintf(stderr, "usage: make_layout [--horizontal] OUT.png\n");
        return 2;
    }
    const char *out = argv[argc - 1];
    try {
        Canvas upright(kWidth, kHeight);
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 3; ++col)
                if (col != 1 && row != 1)
                    UnusedCell(upright, col * kEdge, row * kEdge);
        for (int face = 0; face < 6; ++face)
            FaceCell(upright, face);
        Canvas canvas = horizontal ? Unfolded(upright) : upright;

        PPixmap picture = TPixmap::CreateStatic(canvas.Pixels(), canvas.Width(), canvas.Height(),
                                                canvas.Width() * 3, FMT_RGB888);
        if (!SavePixmapPNG(picture, TSource(out), 9)) {
            std::fprintf(stderr, "make_layout: cannot write %s\n", out);
            return 1;
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "make_layout: %s\n", error.what());
        return 1;
    } catch (const TObject &error) {
        std::fprintf(stderr, "make_layout: %s\n", BytesFromString(error.ToString()).c_str());
        return 1;
    }
    return 0;
}
