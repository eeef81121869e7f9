// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

// bound: the benchmark's yardstick. It does cubestrip's job the plainest way
// that is still reasonable: read the cross's pixel rows raw into memory, build
// the whole strip, and hand it to libpng in one png_write_png call at zlib
// level 5 with libpng's default filters, as cubestrip writes it. Whatever
// cubestrip spends beyond this is its own overhead.
//
//   bound [-s FACTOR] INPUT OUTPUT
//
// INPUT is a 24-bit uncompressed BMP, an uncompressed 24- or 32-bit TGA, or an
// 8-bit RGB or RGBA PNG (the crosses make_cross writes). A measuring tool: it
// checks only what keeps it from reading past its buffers.
#include <png.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void Fail(const char *what)
{
    fprintf(stderr, "bound: %s\n", what);
    exit(1);
}

static void *Allocate(size_t bytes)
{
    void *block = malloc(bytes ? bytes : 1);
    if (!block)
        Fail("out of memory");
    return block;
}

static uint32_t Le16(const unsigned char *p) { return p[0] | (uint32_t)p[1] << 8; }
static uint32_t Le32(const unsigned char *p) { return Le16(p) | Le16(p + 2) << 16; }

// The cross in memory: top points at image row 0 (the top row), pitch is the
// signed byte step from one row down to the next, bpp the bytes of a pixel.
struct Cross {
    unsigned char *pixels;
    const unsigned char *top;
    long pitch;
    int width, height, bpp;
    int red, blue; // byte offsets of red and blue within a pixel
};

// Reads height rows of rowBytes at offset, the first row stored being the
// bottom one when bottomUp.
static void ReadRows(FILE *file, long offset, struct Cross *cross, long rowBytes, int bottomUp)
{
    const size_t bytes = (size_t)rowBytes * cross->height;
    cross->pixels = Allocate(bytes);
    if (fseek(file, offset, SEEK_SET) != 0 || fread(cross->pixels, 1, bytes, file) != bytes)
        Fail("the file ends before its pixels do");
    cross->top = cross->pixels;
    cross->pitch = rowBytes;
    if (bottomUp) {
        cross->top = cross->pixels + (size_t)rowBytes * (cross->height - 1);
        cross->pitch = -rowBytes;
    }
}

static void ReadPng(FILE *file, struct Cross *cross)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png ? png_create_info_struct(png) : NULL;
    if (!info || setjmp(png_jmpbuf(png)))
        Fail("libpng could not read the PNG");
    png_init_io(png, file);
    png_read_info(png, info);
    if (png_get_bit_depth(png, info) != 8 || (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB &&
                                              png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB_ALPHA))
        Fail("the PNG is not 8-bit RGB or RGBA");
    cross->width = (int)png_get_image_width(png, info);
    cross->height = (int)png_get_image_height(png, info);
    cross->bpp = png_get_channels(png, info);
    cross->red = 0;
    cross->blue = 2;
    const size_t rowBytes = (size_t)cross->width * cross->bpp;
    cross->pixels = Allocate(rowBytes * cross->height);
    png_bytep *rows = Allocate(sizeof(png_bytep) * cross->height);
    for (int y = 0; y < cross->height; ++y)
        rows[y] = cross->pixels + rowBytes * y;
    png_read_image(png, rows);
    png_read_end(png, NULL);
    png_destroy_read_struct(&png, &info, NULL);
    free(rows);
    cross->top = cross->pixels;
    cross->pitch = (long)rowBytes;
}

static struct Cross ReadCross(const char *path)
{
    struct Cross cross = {0};
    FILE *file = fopen(path, "rb");
    if (!file)
        Fail("cannot open the input");
    unsigned char header[54];
    if (fread(header, 1, 8, file) != 8)
        Fail("the input is too short");
    if (memcmp(header, "\x89PNG\r\n\x1a\n", 8) == 0) {
        rewind(file);
        ReadPng(file, &cross);
    } else if (header[0] == 'B' && header[1] == 'M') {
        if (fread(header + 8, 1, 46, file) != 46 || Le16(header + 28) != 24 || Le32(header + 30) != 0)
            Fail("the BMP is not 24-bit uncompressed");
        const int32_t height = (int32_t)Le32(header + 22);
        cross.width = (int)Le32(header + 18);
        cross.height = height < 0 ? -height : height;
        cross.bpp = 3;
        cross.red = 2;
        cross.blue = 0;
        ReadRows(file, (long)Le32(header + 10), &cross, ((long)cross.width * 3 + 3) & ~3L, height > 0);
    } else {
        // TGA: uncompressed true colour, no colour map.
        if (fread(header + 8, 1, 10, file) != 10 || header[1] != 0 || header[2] != 2 ||
            (header[16] != 24 && header[16] != 32))
            Fail("the input is neither a PNG, a 24-bit BMP nor an uncompressed true-colour TGA");
        cross.width = (int)Le16(header + 12);
        cross.height = (int)Le16(header + 14);
        cross.bpp = header[16] / 8;
        cross.red = 2;
        cross.blue = 0;
        ReadRows(file, 18 + header[0], &cross, (long)cross.width * cross.bpp, !(header[17] & 0x20));
    }
    fclose(file);
    return cross;
}

// Face i of the strip: its cell of the cross and how often it is turned a
// quarter clockwise (3 is one quarter counter-clockwise).
static const struct {
    int column, row, turns;
} kFaces[6] = {{2, 1, 3}, {0, 1, 1}, {1, 3, 0}, {1, 1, 0}, {1, 0, 0}, {1, 2, 2}};

// Pixel (x, y) of a face, turned, lies at origin + x * stepX + y * stepY.
struct FaceWalk {
    const unsigned char *origin;
    long stepX, stepY;
};

static struct FaceWalk Walk(const struct Cross *cross, int edge, int face)
{
    const long px = cross->bpp, row = cross->pitch, last = edge - 1;
    const unsigned char *cell =
        cross->top + (long)kFaces[face].row * edge * row + (long)kFaces[face].column * edge * px;
    struct FaceWalk walk;
    switch (kFaces[face].turns) {
    case 1: // (x, y) shows cell pixel (y, last - x)
        walk = (struct FaceWalk){cell + last * row, -row, px};
        break;
    case 2: // (last - x, last - y)
        walk = (struct FaceWalk){cell + last * row + last * px, -px, -row};
        break;
    case 3: // (last - y, x)
        walk = (struct FaceWalk){cell + last * px, row, -px};
        break;
    default: walk = (struct FaceWalk){cell, px, row}; break;
    }
    return walk;
}

enum { kTile = 64 };

// The strip, RGBA rows: each face shrunk by the factor, every pixel the
// truncated mean of the middle 2 x 2 pixels of its block (a copy at 1).
static unsigned char *BuildStrip(const struct Cross *cross, int edge, int factor, int *width, int *height)
{
    const int size = edge / factor;
    const int middle = factor > 1 ? factor / 2 - 1 : 0;
    const int alpha = cross->bpp == 4;
    *width = 6 * size;
    *height = size;
    const size_t stripRow = (size_t)*width * 4;
    unsigned char *strip = Allocate(stripRow * size);
    for (int face = 0; face < 6; ++face) {
        const struct FaceWalk w = Walk(cross, edge, face);
        // Tiles keep the rows read by a turned face in the cache.
        for (int ty = 0; ty < size; ty += kTile)
            for (int tx = 0; tx < size; tx += kTile)
                for (int y = ty; y < ty + kTile && y < size; ++y) {
                    unsigned char *out = strip + stripRow * y + ((size_t)face * size + tx) * 4;
                    for (int x = tx; x < tx + kTile && x < size; ++x, out += 4) {
                        const unsigned char *p = w.origin + (long)(x * factor + middle) * w.stepX +
                                                 (long)(y * factor + middle) * w.stepY;
                        if (factor == 1) {
                            out[0] = p[cross->red];
                            out[1] = p[1];
                            out[2] = p[cross->blue];
                            out[3] = alpha ? p[3] : 255;
                            continue;
                        }
                        const unsigned char *q[4] = {p, p + w.stepX, p + w.stepY, p + w.stepX + w.stepY};
                        const int channel[4] = {cross->red, 1, cross->blue, 3};
                        for (int c = 0; c < 4; ++c) {
                            if (c == 3 && !alpha) {
                                out[3] = 255;
                                break;
                            }
                            const int k = channel[c];
                            out[c] = (unsigned char)((q[0][k] + q[1][k] + q[2][k] + q[3][k]) >> 2);
                        }
                    }
                }
    }
    return strip;
}

static void WritePng(const char *path, unsigned char *strip, int width, int height)
{
    FILE *file = fopen(path, "wb");
    if (!file)
        Fail("cannot create the output");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png ? png_create_info_struct(png) : NULL;
    png_bytep *rows = Allocate(sizeof(png_bytep) * height);
    if (!info || setjmp(png_jmpbuf(png)))
        Fail("libpng could not write the strip");
    for (int y = 0; y < height; ++y)
        rows[y] = strip + (size_t)width * 4 * y;
    png_init_io(png, file);
    png_set_compression_level(png, 5);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, NULL);
    png_destroy_write_struct(&png, &info);
    free(rows);
    if (fclose(file) != 0)
        Fail("cannot write the output");
}

int main(int argc, char **argv)
{
    int factor = 1;
    if (argc == 5 && strcmp(argv[1], "-s") == 0) {
        factor = atoi(argv[2]);
        argv += 2;
        argc -= 2;
    }
    if (argc != 3 ||
        (factor != 1 && factor != 2 && factor != 4 && factor != 8 && factor != 16 && factor != 32)) {
        fprintf(stderr, "usage: bound [-s 1|2|4|8|16|32] INPUT OUTPUT\n");
        return 2;
    }
    struct Cross cross = ReadCross(argv[1]);
    const int edge = cross.width / 3;
    if (edge < 1 || cross.height / 4 != edge)
        Fail("the input is not a 3:4 cross");
    if (edge % factor != 0)
        Fail("the face edge is not a multiple of the factor");
    int width, height;
    unsigned char *strip = BuildStrip(&cross, edge, factor, &width, &height);
    free(cross.pixels);
    WritePng(argv[2], strip, width, height);
    free(strip);
    return 0;
}
