// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT
// make_strip CROSS STRIP [FACTOR]: the cube-map cross CROSS as a strip of its
// six faces in the PNG file STRIP, each face shrunk by FACTOR (1, 2, 4 ... 32).
#include <cubestrip/cubestrip.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    const int factor = argc == 4 ? std::atoi(argv[3]) : 1;
    if (argc < 3 || argc > 4 || factor < 1 || factor > 32 || (factor & (factor - 1)) != 0) {
        std::fprintf(stderr, "usage: make_strip CROSS STRIP [FACTOR]\n");
        return 2;
    }
    cubestrip::PPixmap cross = cubestrip::LoadPixmap(argv[1]);
    if (!cross) { // the reason is empty when no reader knew the data
        std::fprintf(stderr, "%s: %s\n", argv[1],
                     cubestrip::Utf8FromString(cubestrip::LastLoadRefusal()).c_str());
        return 1;
    }
    const int edge = cross->width / 3;
    if (edge < factor || edge != cross->height / 4) {
        std::fprintf(stderr, "%s: not a 3 x 4 cross of faces at least %d wide\n", argv[1], factor);
        return 1;
    }
    cubestrip::PPixmap strip = cubestrip::AssembleStrip(cross, edge, factor);
    if (!cubestrip::SavePixmapPNG(strip, argv[2], 5)) {
        std::fprintf(stderr, "%s: could not be written\n", argv[2]); // LastSaveFailure() tells why
        return 1;
    }
    return 0;
}
