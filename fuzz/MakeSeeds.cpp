// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

// Writes small, valid images of every kind the readers take into FOLDER/bmp,
// FOLDER/tga, FOLDER/png and FOLDER/jpeg, as starting points for the fuzz
// targets. Most are
// 3:4 crosses, so that the chain target goes on to the strip and the writer;
// an edge of 15 leaves columns no face covers at every factor above 1.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/fixtures/ImageFiles.h"
#include "tests/fixtures/JpegFiles.h"

namespace fs = std::filesystem;

namespace {

struct TSize {
    int width;
    int height;
};

// The widths and heights give face edges of 1, 4 and 15 pixels. With an edge of 1, a shrink factor
// above 1 leaves a strip of height 0, which the chain target accepts as a refusal by the PNG
// writer; an edge of 4 does the same from factor 8 on.
constexpr TSize kCrosses[] = {{3, 4}, {12, 16}, {45, 60}};

// A pattern with flat stretches (for run-length packets) and enough change to
// tell the faces apart.
uint8_t Sample(int x, int y, int channel)
{
    // Dividing by 3 and 2 gives blocks three pixels wide and two high that share one value, which
    // is where the runs come from. At x 7, y 5 both quotients are 2, so channels 0 to 3 give 96,
    // 16, 28 and 0.
    const int bx = x / 3;
    const int by = y / 2;
    switch (channel) {
    case 0: return static_cast<uint8_t>(bx * 37 + by * 11);
    case 1: return static_cast<uint8_t>((bx * 5) ^ (by * 13));
    case 2: return static_cast<uint8_t>((bx + by) * 7);
    // Channel 3 serves as alpha and takes just the values 0, 85, 170 and 255, so fully
    // transparent, partial and opaque pixels can occur in one image.
    default: return static_cast<uint8_t>(((bx + by) % 4) * 85);
    }
}

// Replaces a file of the same name. A failure ends the whole program with status 1, so a caller
// never goes on after one; seeds written earlier stay on disk.
void Save(const fs::path &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state, so this one test after the write covers
    // that case too.
    if (!out) {
        std::fprintf(stderr, "Cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

std::string SizeName(TSize s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

// ---- BMP ----

struct TBmpKind {
    int bits;
    int infoSize;
    bool topDown;
    bool bitFields;
    // Zero stands for a full palette of 2 to the power of bits entries; another value shortens the
    // palette to that many. Kinds above 8 bits have no palette and leave it at zero.
    int coloursUsed;
};

void WriteBmp(const fs::path &folder, TSize size, const TBmpKind &k)
{
    const bool paletted = k.bits <= 8;
    const int entries = paletted ? (k.coloursUsed ? k.coloursUsed : 1 << k.bits) : 0;
    imagefiles::BmpFile f;
    f.headerSize = k.infoSize;
    f.width = size.width;
    f.height = size.height;
    f.topDown = k.topDown;
    f.bitCount = static_cast<uint16_t>(k.bits);
    // In BMP, compression 3 means that channel masks describe the pixels, and 0 means plain
    // uncompressed rows.
    f.compression = k.bitFields ? 3 : 0;
    // RowBytes takes no arguments and can only go by the fields of f, so width and bit count are
    // set before this call.
    f.imageSize = static_cast<uint32_t>(f.RowBytes() * size.height);
    f.xPixelsPerMetre = f.yPixelsPerMetre = 2835;
    f.coloursUsed = k.coloursUsed;
    if (k.bitFields) {
        // Red, green and blue masks for a little-endian pixel, matching the blue, green, red byte
        // order written below. Headers longer than 40 bytes get a fourth mask, for alpha in the
        // top byte.
        f.masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
        if (k.infoSize > 40)
            f.masks.push_back(0xFF000000);
    }
    // Entries are stored blue first with a zero fourth byte. WritePng uses the same factors red
    // first, so entry 2 is red 106, green 202, blue 58 in both formats.
    for (int i = 0; i < entries; ++i)
        f.palette.insert(f.palette.end(), {static_cast<uint8_t>(i * 29), static_cast<uint8_t>(i * 101),
                                           static_cast<uint8_t>(i * 53), 0});
    for (int y = 0; y < size.height; ++y) {
        // Rounded up to whole bytes only: 45 pixels of 1 bit take 6 bytes. BMP's padding to a
        // multiple of four is not added here. The zero fill matters because palette indices are
        // ORed in.
        std::vector<uint8_t> row((size.width * k.bits + 7) / 8, 0);
        for (int x = 0; x < size.width; ++x) {
            if (paletted) {
                // The remainder keeps the index inside the palette even when it is shortened, for
                // example to 5 entries at 4 bits.
                const int index = (Sample(x, y, 0) + Sample(x, y, 2)) % entries;
                const int bit = x * k.bits;
                // The leftmost pixel goes into the highest bits. At 4 bits, pixel 2 starts at bit
                // 8 and is shifted by 4 into the upper half of byte 1; pixel 3 starts at bit 12
                // and fills the lower half.
                row[bit / 8] |= static_cast<uint8_t>(index << (8 - k.bits - bit % 8));
            } else {
                uint8_t *p = &row[x * (k.bits / 8)];
                p[0] = Sample(x, y, 2);
                p[1] = Sample(x, y, 1);
                p[2] = Sample(x, y, 0);
                if (k.bits == 32)
                    p[3] = Sample(x, y, 3);
            }
        }
        f.rows.push_back(row);
    }
    // The name spells out each field of the kind plus the size, as in
    // bmp4-h40-topdown-used5-3x4.bmp. A new field needs a part here too, or kinds that differ only
    // in it would overwrite each other.
    std::string name = "bmp" + std::to_string(k.bits) + "-h" + std::to_string(k.infoSize) +
                       (k.topDown ? "-topdown" : "") + (k.bitFields ? "-bitfields" : "") +
                       (k.coloursUsed ? "-used" + std::to_string(k.coloursUsed) : "") + "-" + SizeName(size) +
                       ".bmp";
    Save(folder / name, f.Build());
}

void WriteBmps(const fs::path &folder)
{
    const TBmpKind kinds[] = {
        {1, 40, false, false, 0},  {4, 40, false, false, 0},  {4, 40, true, false, 5},
        {8, 40, false, false, 0},  {8, 40, false, false, 20}, {8, 124, true, false, 0},
        {24, 40, false, false, 0}, {24, 52, true, false, 0},  {24, 56, false, false, 0},
        {32, 40, false, false, 0}, {32, 40, true, true, 0},   {32, 108, false, true, 0},
        {32, 124, true, true, 0},
    };
    for (const TBmpKind &k : kinds)
        for (TSize size : kCrosses)
            WriteBmp(folder, size, k);
    // Not a cross: width 5 gives an edge of 1 but height 3 gives 0, so the chain target stops
    // after loading it. Its rows of 15 bytes need one byte of padding.
    WriteBmp(folder, {5, 3}, {24, 40, false, false, 0});
}

// ---- TGA ----

struct TTgaKind {
    int psize;
    bool rle;
    imagefiles::TgaOrigin origin;
    int idLength;
};

// Returns one pixel as the bytes TGA stores: two bytes, low byte first, for 15 and 16 bits,
// otherwise blue, green, red and, at 32 bits, alpha.
std::vector<uint8_t> StoredPixel(int psize, int x, int y)
{
    if (psize == 15 || psize == 16) {
        // Keeps the top five bits of each sample, red highest. Samples 48, 8 and 14 become 6, 1
        // and 1, which pack to 0x1821 and are stored as 0x21, 0x18.
        int v = (Sample(x, y, 0) >> 3) << 10 | (Sample(x, y, 1) >> 3) << 5 | Sample(x, y, 2) >> 3;
        if (psize == 16 && Sample(x, y, 3) < 128)
            v |= 0x8000;
        return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    }
    std::vector<uint8_t> p = {Sample(x, y, 2), Sample(x, y, 1), Sample(x, y, 0)};
    if (psize == 32)
        p.push_back(Sample(x, y, 3));
    return p;
}

void WriteTga(const fs::path &folder, TSize size, const TTgaKind &k)
{
    imagefiles::TgaFile f;
    // TGA image types: 10 is run-length coded true colour, 2 is the same uncompressed.
    f.imageType = k.rle ? 10 : 2;
    f.width = static_cast<uint16_t>(size.width);
    f.height = static_cast<uint16_t>(size.height);
    f.pixelBits = static_cast<uint8_t>(k.psize);
    f.alphaBits = k.psize == 32 ? 8 : k.psize == 16 ? 1 : 0;
    f.origin = k.origin;
    for (int i = 0; i < k.idLength; ++i)
        f.id.push_back(static_cast<uint8_t>('a' + i % 26));

    // Pixels in file order; packets run on across rows.
    std::vector<std::vector<uint8_t>> pixels;
    // The samples are laid down in file order whatever the origin, so the same stored pixels show
    // up mirrored or flipped depending on the origin field.
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
            pixels.push_back(StoredPixel(k.psize, x, y));
    if (k.rle) {
        f.data = imagefiles::TgaRunLength(pixels);
    } else {
        for (const auto &p : pixels)
            f.data.insert(f.data.end(), p.begin(), p.end());
    }
    std::string name = "tga" + std::to_string(k.psize) + (k.rle ? "-rle" : "-raw") + "-origin" +
                       std::to_string(static_cast<int>(k.origin) >> 4) + (k.idLength ? "-id" : "") + "-" +
                       SizeName(size) + ".tga";
    Save(folder / name, f.Build());
}

void WriteTgas(const fs::path &folder)
{
    using imagefiles::TgaOrigin;
    // Four depths, two codings, four origins and three sizes make 96 files. Only the top-left ones
    // carry an image ID, of 7 bytes, which moves their pixel data further into the file.
    for (int psize : {15, 16, 24, 32})
        for (bool rle : {false, true})
            for (TgaOrigin origin :
                 {TgaOrigin::BottomLeft, TgaOrigin::BottomRight, TgaOrigin::TopLeft, TgaOrigin::TopRight})
                for (TSize size : kCrosses)
                    WriteTga(folder, size, {psize, rle, origin, origin == TgaOrigin::TopLeft ? 7 : 0});
}

// ---- PNG ----

struct TPngKind {
    int colorType;
    int bitDepth;
    bool interlaced;
    bool transparency;
};

// Builds one PNG and exits if libpng refuses it. Transparency means alpha values per entry for a
// palette and a single colour key for grey or RGB; PNG does not allow it for types that already
// have an alpha channel, so kinds must not combine the two.
void WritePng(const fs::path &folder, TSize size, const TPngKind &k)
{
    const std::string name = "png-c" + std::to_string(k.colorType) + "-d" + std::to_string(k.bitDepth) +
                             (k.interlaced ? "-adam7" : "") + (k.transparency ? "-trns" : "") + "-" +
                             SizeName(size) + ".png";
    imagefiles::PngFile f;
    f.width = static_cast<uint32_t>(size.width);
    f.height = static_cast<uint32_t>(size.height);
    f.bitDepth = static_cast<uint8_t>(k.bitDepth);
    f.colourType = static_cast<uint8_t>(k.colorType);
    f.interlaceMethod = k.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE;

    const int maxSample = (1 << k.bitDepth) - 1;
    if (k.colorType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i <= maxSample; ++i)
            f.palette.insert(f.palette.end(), {static_cast<uint8_t>(i * 53), static_cast<uint8_t>(i * 101),
                                               static_cast<uint8_t>(i * 29)});
        // At most three entries get alpha, 0, 100 and 200; PNG treats palette entries beyond the
        // list as opaque. The test against maxSample keeps the list no longer than a two-entry
        // palette.
        if (k.transparency)
            for (int i = 0; i <= maxSample && i < 3; ++i)
                f.transparency.push_back(static_cast<uint8_t>(i * 100));
    } else if (k.transparency) {
        // Black is transparent: a key of zero samples.
        f.transparency.assign(k.colorType == PNG_COLOR_TYPE_RGB ? 6 : 2, 0);
    }

    const int channels = f.Channels();
    for (int y = 0; y < size.height; ++y) {
        std::vector<uint8_t> row(f.RowBytes(), 0);
        for (int x = 0; x < size.width; ++x) {
            for (int c = 0; c < channels; ++c) {
                // With two channels the second is alpha, so it takes Sample's channel 3 instead of
                // the green pattern.
                int channel = channels <= 2 ? (c == 0 ? 0 : 3) : c;
                int value = Sample(x, y, channel);
                if (k.colorType == PNG_COLOR_TYPE_PALETTE)
                    value = (Sample(x, y, 0) + Sample(x, y, 2)) % (maxSample + 1);
                const size_t index = static_cast<size_t>(x) * channels + c;
                // PNG stores 16-bit samples high byte first. The XOR makes the low byte differ
                // from the high one, so 0x30 is followed by 0x6A and mixing up the two bytes
                // changes the picture.
                if (k.bitDepth == 16) {
                    row[index * 2] = static_cast<uint8_t>(value);
                    row[index * 2 + 1] = static_cast<uint8_t>(value ^ 0x5A);
                } else if (k.bitDepth == 8) {
                    row[index] = static_cast<uint8_t>(value);
                } else {
                    // Grey samples keep their top bits, so 170 becomes 2 at 2 bits. A palette
                    // index is already within range and must not be shifted.
                    const int sample =
                        k.colorType == PNG_COLOR_TYPE_PALETTE ? value : value >> (8 - k.bitDepth);
                    const size_t bit = index * k.bitDepth;
                    // Only one-channel types have depths below 8, so index equals x here. At 2
                    // bits, pixel 5 starts at bit 10 and is shifted left by 4 within byte 1.
                    row[bit / 8] |= static_cast<uint8_t>(sample << (8 - k.bitDepth - bit % 8));
                }
            }
        }
        f.rows.push_back(row);
    }
    const std::vector<uint8_t> png = f.Encode();
    if (png.empty()) {
        std::fprintf(stderr, "libpng refused %s\n", name.c_str());
        std::exit(1);
    }
    Save(folder / name, png);
}

void WritePngs(const fs::path &folder)
{
    const TPngKind kinds[] = {
        {PNG_COLOR_TYPE_GRAY, 1, false, false},       {PNG_COLOR_TYPE_GRAY, 2, true, true},
        {PNG_COLOR_TYPE_GRAY, 4, false, false},       {PNG_COLOR_TYPE_GRAY, 8, false, true},
        {PNG_COLOR_TYPE_GRAY, 16, true, false},       {PNG_COLOR_TYPE_RGB, 8, false, false},
        {PNG_COLOR_TYPE_RGB, 8, true, true},          {PNG_COLOR_TYPE_RGB, 16, false, false},
        {PNG_COLOR_TYPE_PALETTE, 1, false, false},    {PNG_COLOR_TYPE_PALETTE, 2, false, true},
        {PNG_COLOR_TYPE_PALETTE, 4, true, false},     {PNG_COLOR_TYPE_PALETTE, 8, false, true},
        {PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false}, {PNG_COLOR_TYPE_GRAY_ALPHA, 16, true, false},
        {PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false},  {PNG_COLOR_TYPE_RGB_ALPHA, 16, true, false},
    };
    for (const TPngKind &k : kinds)
        for (TSize size : kCrosses)
            WritePng(folder, size, k);
}

// ---- JPEG ----

struct TJpegKind {
    imagefiles::JpegColours colours;
    int hSampling;
    int vSampling;
    bool progressive;
    bool arithmetic;
    int restartRows;
};

void WriteJpegs(const fs::path &folder)
{
    using imagefiles::JpegColours;
    const TJpegKind kinds[] = {
        {JpegColours::Grey, 1, 1, false, false, 0},  {JpegColours::YCbCr, 1, 1, false, false, 0},
        {JpegColours::YCbCr, 2, 2, false, false, 1}, {JpegColours::YCbCr, 2, 1, true, false, 0},
        {JpegColours::YCbCr, 2, 2, false, true, 0},  {JpegColours::Grey, 1, 1, true, true, 0},
        {JpegColours::Rgb, 1, 1, false, false, 0},   {JpegColours::Cmyk, 1, 1, false, false, 0},
    };
    // Files are numbered by the kind's place in the table, and its three sizes share the number,
    // as in jpeg-2-12x16.jpg. Inserting a kind anywhere but at the end renames the files after it.
    int index = 0;
    for (const TJpegKind &k : kinds) {
        for (TSize size : kCrosses) {
            imagefiles::JpegFile f;
            f.width = size.width;
            f.height = size.height;
            f.colours = k.colours;
            f.hSampling = k.hSampling;
            f.vSampling = k.vSampling;
            f.progressive = k.progressive;
            f.arithmetic = k.arithmetic;
            f.restartRows = k.restartRows;
            // Asked only after the colours are set, since it tells how many samples each pixel of
            // a row must supply. A fourth component takes Sample's channel 3.
            const int channels = f.InputComponents();
            for (int y = 0; y < size.height; ++y) {
                std::vector<uint8_t> row;
                for (int x = 0; x < size.width; ++x)
                    for (int c = 0; c < channels; ++c)
                        row.push_back(Sample(x, y, c));
                f.rows.push_back(row);
            }
            const std::vector<uint8_t> jpeg = f.Encode();
            const std::string name = "jpeg-" + std::to_string(index) + "-" + SizeName(size) + ".jpg";
            if (jpeg.empty()) {
                std::fprintf(stderr, "libjpeg refused %s\n", name.c_str());
                std::exit(1);
            }
            Save(folder / name, jpeg);
        }
        ++index;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 1;
    }
    const fs::path root = argv[1];
    // The folders must exist before the writers run, because opening an output file does not
    // create them. Folders that are already there are kept, along with any files in them that have
    // other names.
    for (const char *kind : {"bmp", "tga", "png", "jpeg"})
        fs::create_directories(root / kind);
    WriteBmps(root / "bmp");
    WriteTgas(root / "tga");
    WritePngs(root / "png");
    WriteJpegs(root / "jpeg");
    return 0;
}
