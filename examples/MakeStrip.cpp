// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT
// make_strip CROSS STRIP [FACTOR]: the cube-map cross CROSS as a strip of its
// six faces in the PNG file STRIP, each face shrunk by FACTOR (1, 2, 4 ... 32).
#include <cubestrip/cubestrip.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    cubestrip::TConvertOptions options;
    options.factor = argc == 4 ? std::atoi(argv[3]) : 1;
    if (argc < 3 || argc > 4 || !cubestrip::CheckStripFactor(options.factor)) {
        std::fprintf(stderr, "usage: make_strip CROSS STRIP [FACTOR]\n");
        return 2;
    }
    const auto made = cubestrip::ConvertCross(argv[1], argv[2], options);
    if (!made) {
        std::fprintf(stderr, "make_strip: %s to %s: %s\n", argv[1], argv[2],
                     cubestrip::Utf8FromString(made.Reason()).c_str());
        return 1;
    }
    return 0;
}
