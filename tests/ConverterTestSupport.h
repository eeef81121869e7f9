// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

// Fixtures and an independent PNG decoder shared by the converter's tests.

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "tests/fixtures/ImageFiles.h"

using ColourAt = imagefiles::ColourAt;

// The test crosses as whole files: a bottom-up 24-bit BMP, an uncompressed
// 32-bit TGA whose alpha is 200 everywhere, and an 8-bit RGB PNG made by
// libpng (empty on failure).
inline std::vector<uint8_t> Bmp24(int width, int height, const ColourAt &colour)
{
    return imagefiles::RgbBmp(width, height, colour).Build();
}

inline std::vector<uint8_t> Tga32(int width, int height, const ColourAt &colour)
{
    return imagefiles::RgbaTga(width, height, colour, 200).Build();
}

inline std::vector<uint8_t> PngRgb(int width, int height, const ColourAt &colour)
{
    return imagefiles::RgbPng(width, height, colour).Encode();
}

// A decoded PNG as 8-bit RGBA, rows top first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    const uint8_t *At(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

// Decodes with libpng's own simplified reader; an empty picture on failure.
// The file is read by std::filesystem's name, so any name works on Windows.
inline Picture ReadPng(const FilePath &path)
{
    Picture p;
    const std::vector<uint8_t> file = ReadFileBytes(path);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (file.empty() || !png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return p;
    image.format = PNG_FORMAT_RGBA;
    p.rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, p.rgba.data(), 0, nullptr))
        return Picture();
    p.width = int(image.width);
    p.height = int(image.height);
    return p;
}

// The face table written out once more, independently of the converter:
// cell column, cell row and clockwise quarter turns (3 = counter-clockwise).
constexpr int kFaceTable[6][3] = {{2, 1, 3}, {0, 1, 1}, {1, 3, 0}, {1, 1, 0}, {1, 0, 0}, {1, 2, 2}};

// Where pixel (x, y) of face i of the strip comes from in the cross.
inline void FaceSource(int face, int edge, int x, int y, int &sx, int &sy)
{
    int cx = x, cy = y;
    switch (kFaceTable[face][2]) {
    case 1:
        cx = y;
        cy = edge - 1 - x;
        break;
    case 2:
        cx = edge - 1 - x;
        cy = edge - 1 - y;
        break;
    case 3:
        cx = edge - 1 - y;
        cy = x;
        break;
    }
    sx = kFaceTable[face][0] * edge + cx;
    sy = kFaceTable[face][1] * edge + cy;
}

// The files beside the program that it needs to start: a shared build's
// libraries (none in a static build), which its relative run path finds.
inline std::vector<std::string> ProgramLibraries()
{
    std::vector<std::string> names;
    const std::string libraries = CS_PROGRAM_LIBRARIES;
    for (size_t start = 0; start < libraries.size();) {
        const size_t end = std::min(libraries.find(',', start), libraries.size());
        names.push_back(libraries.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// Copies the program into folder with ProgramLibraries() beside it, so that
// the copy starts wherever the folder lies, for any account that may enter
// it. The copy's path.
inline std::string CopyProgram(const std::filesystem::path &folder)
{
    namespace fs = std::filesystem;
    const fs::path program = Utf8Path(CS_PROGRAM);
    const fs::path copy = folder / program.filename();
    fs::copy_file(program, copy);
    fs::permissions(copy, fs::perms::owner_all);
    for (const std::string &library : ProgramLibraries()) {
        fs::copy_file(program.parent_path() / library, folder / library);
        fs::permissions(folder / library, fs::perms::owner_all | fs::perms::group_read |
                                              fs::perms::group_exec | fs::perms::others_read |
                                              fs::perms::others_exec);
    }
    return copy.string();
}
