// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

// Writes the bundled sample: a smooth procedural sky as a 24-bit BMP cube
// cross (3 x 4 cells of EDGE x EDGE pixels), so the program has something to
// convert out of the box. Usage: make_sample OUT.bmp [EDGE]
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tools/ImageFiles.h"

namespace {

struct Vec {
    double x, y, z;
};

double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec Normalised(Vec v)
{
    double n = std::sqrt(Dot(v, v));
    return {v.x / n, v.y / n, v.z / n};
}

double Mix(double a, double b, double t) { return a + (b - a) * t; }

// Direction of the cube-map point (u, v in -1..1, v downward) in each cell of
// the cross, so neighbouring cells meet without a seam.
bool CellDirection(int col, int row, double u, double v, Vec &d)
{
    if (row == 1 && col == 0)
        d = {-1, -v, u}; // left
    else if (row == 1 && col == 1)
        d = {u, -v, 1}; // front
    else if (row == 1 && col == 2)
        d = {1, -v, -u}; // right
    else if (row == 0 && col == 1)
        d = {u, 1, v}; // up
    else if (row == 2 && col == 1)
        d = {u, -1, -v}; // down
    else if (row == 3 && col == 1)
        d = {u, v, -1}; // back
    else
        return false;
    return true;
}

void SkyColour(Vec d, double rgb[3])
{
    const Vec sun = Normalised({0.45, 0.35, 0.82});
    double e = d.y;
    if (e >= 0) {
        double t = std::pow(e, 0.45);
        rgb[0] = Mix(214, 38, t);
        rgb[1] = Mix(226, 92, t);
        rgb[2] = Mix(238, 178, t);
    } else {
        double t = std::pow(-e, 0.6);
        rgb[0] = Mix(150, 70, t);
        rgb[1] = Mix(140, 62, t);
        rgb[2] = Mix(122, 44, t);
    }
    double s = std::max(0.0, Dot(d, sun));
    double glow = std::pow(s, 200) * 255 + std::pow(s, 8) * 60;
    rgb[0] += glow;
    rgb[1] += glow * 0.92;
    rgb[2] += glow * 0.7;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_sample OUT.bmp [EDGE]\n");
        return 2;
    }
    int edge = argc > 2 ? std::atoi(argv[2]) : 256;
    if (edge < 1 || edge > 4096) {
        std::fprintf(stderr, "make_sample: EDGE must be 1..4096\n");
        return 2;
    }
    const int width = edge * 3, height = edge * 4;
    const std::vector<uint8_t> bmp =
        imagefiles::RgbBmp(width, height, [edge](int x, int y, uint8_t rgb[3]) {
            const int col = x / edge, cellRow = y / edge;
            const double u = ((x % edge) + 0.5) / edge * 2 - 1;
            const double v = ((y % edge) + 0.5) / edge * 2 - 1;
            double colour[3] = {28, 28, 32}; // unused corner cells
            Vec d;
            if (CellDirection(col, cellRow, u, v, d))
                SkyColour(Normalised(d), colour);
            for (int c = 0; c < 3; ++c)
                rgb[c] = uint8_t(std::lround(std::min(255.0, std::max(0.0, colour[c]))));
        }).Build();

    FILE *out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    bool ok = std::fwrite(bmp.data(), 1, bmp.size(), out) == bmp.size();
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "make_sample: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
