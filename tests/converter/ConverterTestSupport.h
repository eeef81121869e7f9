#pragma once

// Fixtures and an independent PNG decoder shared by the converter's tests.

#include <png.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"

inline void Put16(std::vector<uint8_t> &b, unsigned v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

inline void Put32(std::vector<uint8_t> &b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

using ColourAt = std::function<void(int x, int y, uint8_t rgb[3])>;

// The 54 header bytes of a plain 24-bit bottom-up BMP with a 40-byte
// information header.
inline std::vector<uint8_t> Bmp24Header(int width, int height)
{
    std::vector<uint8_t> b = {'B', 'M'};
    const int64_t rowBytes = (int64_t(width) * 3 + 3) / 4 * 4;
    Put32(b, uint32_t(54 + rowBytes * height)); // the field wraps for files past 4 GiB; readers ignore it
    Put32(b, 0);
    Put32(b, 54);
    Put32(b, 40);
    Put32(b, uint32_t(width));
    Put32(b, uint32_t(height));
    Put16(b, 1);
    Put16(b, 24);
    for (int i = 0; i < 6; ++i)
        Put32(b, 0);
    return b;
}

// Such a BMP whole.
inline std::vector<uint8_t> Bmp24(int width, int height, const ColourAt &colour)
{
    std::vector<uint8_t> b = Bmp24Header(width, height);
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            uint8_t rgb[3];
            colour(x, y, rgb);
            b.insert(b.end(), {rgb[2], rgb[1], rgb[0]});
        }
        b.resize(b.size() + size_t(rowBytes - width * 3), 0);
    }
    return b;
}

// An uncompressed 32-bit bottom-up TGA whose alpha is 200 everywhere.
inline std::vector<uint8_t> Tga32(int width, int height, const ColourAt &colour)
{
    std::vector<uint8_t> b = {0, 0, 2, 0, 0, 0, 0, 0};
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, unsigned(width));
    Put16(b, unsigned(height));
    b.push_back(32);
    b.push_back(8);
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x) {
            uint8_t rgb[3];
            colour(x, y, rgb);
            b.insert(b.end(), {rgb[2], rgb[1], rgb[0], 200});
        }
    return b;
}

// An 8-bit RGB PNG made by libpng's simplified writer; empty on failure.
inline std::vector<uint8_t> PngRgb(int width, int height, const ColourAt &colour)
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t rgb[3];
            colour(x, y, rgb);
            pixels.insert(pixels.end(), rgb, rgb + 3);
        }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr))
        return {};
    std::vector<uint8_t> file(size);
    if (!png_image_write_to_memory(&image, file.data(), &size, 0, pixels.data(), 0, nullptr))
        return {};
    file.resize(size);
    return file;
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
inline Picture ReadPng(const std::filesystem::path &path)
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
    case 1: cx = y; cy = edge - 1 - x; break;
    case 2: cx = edge - 1 - x; cy = edge - 1 - y; break;
    case 3: cx = edge - 1 - y; cy = x; break;
    }
    sx = kFaceTable[face][0] * edge + cx;
    sy = kFaceTable[face][1] * edge + cy;
}
