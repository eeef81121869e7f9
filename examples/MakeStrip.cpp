// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT
// make_strip CROSS STRIP [FACTOR]: the cube-map cross CROSS as a strip of its
// six faces in the PNG file STRIP, each face shrunk by FACTOR (1, 2, 4, ...).
#include <cubestrip/cubestrip.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: make_strip CROSS STRIP [FACTOR]\n");
        return 2;
    }
    cubestrip::PPixmap cross = cubestrip::LoadPixmap(argv[1]);
    if (!cross) {
        const std::string why = cubestrip::Utf8FromString(cubestrip::LastLoadRefusal());
        std::fprintf(stderr, "%s: %s\n", argv[1], why.empty() ? "not a BMP, TGA or PNG image" : why.c_str());
        return 1;
    }
    const int edge = cross->width / 3;
    if (edge == 0 || edge != cross->height / 4) {
        std::fprintf(stderr, "%s: not a 3 x 4 cross\n", argv[1]);
        return 1;
    }
    cubestrip::PPixmap strip = cubestrip::AssembleStrip(cross, edge, argc == 4 ? std::atoi(argv[3]) : 1);
    if (!cubestrip::SavePixmapPNG(strip, argv[2], 5)) {
        std::fprintf(stderr, "%s: %s\n", argv[2],
                     cubestrip::Utf8FromString(cubestrip::LastSaveFailure()).c_str());
        return 1;
    }
    return 0;
}
