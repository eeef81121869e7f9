// Writes small, valid images of every kind the readers take into FOLDER/bmp,
// FOLDER/tga and FOLDER/png, as starting points for the fuzz targets. Most are
// 3:4 crosses, so that the chain target goes on to the strip and the writer;
// an edge of 15 leaves columns no face covers at every factor above 1.
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct TSize {
    int width;
    int height;
};

constexpr TSize kCrosses[] = {{3, 4}, {12, 16}, {45, 60}};

// A pattern with flat stretches (for run-length packets) and enough change to
// tell the faces apart.
uint8_t Sample(int x, int y, int channel)
{
    const int bx = x / 3;
    const int by = y / 2;
    switch (channel) {
    case 0: return static_cast<uint8_t>(bx * 37 + by * 11);
    case 1: return static_cast<uint8_t>((bx * 5) ^ (by * 13));
    case 2: return static_cast<uint8_t>((bx + by) * 7);
    default: return static_cast<uint8_t>(((bx + by) % 4) * 85);
    }
}

class TBytes {
public:
    void U8(int v) { bytes.push_back(static_cast<uint8_t>(v)); }
    void U16(int v)
    {
        U8(v);
        U8(v >> 8);
    }
    void U32(uint32_t v)
    {
        U16(static_cast<int>(v & 0xFFFF));
        U16(static_cast<int>(v >> 16));
    }
    void Zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }

    std::vector<uint8_t> bytes;
};

void Save(const fs::path &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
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
    int coloursUsed;
};

void WriteBmp(const fs::path &folder, TSize size, const TBmpKind &k)
{
    const bool paletted = k.bits <= 8;
    const int entries = paletted ? (k.coloursUsed ? k.coloursUsed : 1 << k.bits) : 0;
    const int masksAfter = k.bitFields && k.infoSize == 40 ? 12 : 0;
    const int rowBytes = (size.width * k.bits + 31) / 32 * 4;
    const uint32_t dataOffset = 14 + k.infoSize + masksAfter + entries * 4;

    TBytes b;
    b.U8('B');
    b.U8('M');
    b.U32(dataOffset + rowBytes * size.height);
    b.U32(0);
    b.U32(dataOffset);
    b.U32(k.infoSize);
    b.U32(size.width);
    b.U32(k.topDown ? -size.height : size.height);
    b.U16(1);
    b.U16(k.bits);
    b.U32(k.bitFields ? 3 : 0);
    b.U32(rowBytes * size.height);
    b.U32(2835);
    b.U32(2835);
    b.U32(k.coloursUsed);
    b.U32(0);
    const uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    if (masksAfter) {
        for (int i = 0; i < 3; ++i)
            b.U32(masks[i]);
    } else if (k.infoSize > 40) {
        const int inHeader = k.bitFields ? std::min(4, (k.infoSize - 40) / 4) : 0;
        for (int i = 0; i < inHeader; ++i)
            b.U32(masks[i]);
        b.Zeros(k.infoSize - 40 - inHeader * 4);
    }
    for (int i = 0; i < entries; ++i) {
        b.U8(i * 29);
        b.U8(i * 101);
        b.U8(i * 53);
        b.U8(0);
    }
    for (int i = 0; i < size.height; ++i) {
        const int y = k.topDown ? i : size.height - 1 - i;
        std::vector<uint8_t> row(rowBytes, 0);
        for (int x = 0; x < size.width; ++x) {
            if (paletted) {
                const int index = (Sample(x, y, 0) + Sample(x, y, 2)) % entries;
                const int bit = x * k.bits;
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
        b.bytes.insert(b.bytes.end(), row.begin(), row.end());
    }
    std::string name = "bmp" + std::to_string(k.bits) + "-h" + std::to_string(k.infoSize) +
                       (k.topDown ? "-topdown" : "") + (k.bitFields ? "-bitfields" : "") +
                       (k.coloursUsed ? "-used" + std::to_string(k.coloursUsed) : "") + "-" + SizeName(size) +
                       ".bmp";
    Save(folder / name, b.bytes);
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
    WriteBmp(folder, {5, 3}, {24, 40, false, false, 0});
}

// ---- TGA ----

struct TTgaKind {
    int psize;
    bool rle;
    int origin; // bit 4: right to left, bit 5: top first
    int idLength;
};

void StoredPixel(TBytes &b, int psize, int x, int y)
{
    if (psize == 15 || psize == 16) {
        int v = (Sample(x, y, 0) >> 3) << 10 | (Sample(x, y, 1) >> 3) << 5 | Sample(x, y, 2) >> 3;
        if (psize == 16 && Sample(x, y, 3) < 128)
            v |= 0x8000;
        b.U16(v);
        return;
    }
    b.U8(Sample(x, y, 2));
    b.U8(Sample(x, y, 1));
    b.U8(Sample(x, y, 0));
    if (psize == 32)
        b.U8(Sample(x, y, 3));
}

void WriteTga(const fs::path &folder, TSize size, const TTgaKind &k)
{
    TBytes b;
    b.U8(k.idLength);
    b.U8(0);
    b.U8(k.rle ? 10 : 2);
    b.Zeros(5);
    b.U16(0);
    b.U16(0);
    b.U16(size.width);
    b.U16(size.height);
    b.U8(k.psize);
    b.U8(k.origin | (k.psize == 32 ? 8 : k.psize == 16 ? 1 : 0));
    for (int i = 0; i < k.idLength; ++i)
        b.U8('a' + i % 26);

    // Pixels in file order; packets run on across rows.
    std::vector<std::vector<uint8_t>> pixels;
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            TBytes p;
            StoredPixel(p, k.psize, x, y);
            pixels.push_back(p.bytes);
        }
    }
    if (!k.rle) {
        for (const auto &p : pixels)
            b.bytes.insert(b.bytes.end(), p.begin(), p.end());
    } else {
        size_t i = 0;
        while (i < pixels.size()) {
            size_t run = 1;
            while (i + run < pixels.size() && run < 128 && pixels[i + run] == pixels[i])
                ++run;
            if (run > 1) {
                b.U8(0x80 | static_cast<int>(run - 1));
                b.bytes.insert(b.bytes.end(), pixels[i].begin(), pixels[i].end());
                i += run;
                continue;
            }
            size_t raw = 1;
            while (i + raw < pixels.size() && raw < 128 &&
                   (i + raw + 1 >= pixels.size() || pixels[i + raw] != pixels[i + raw + 1]))
                ++raw;
            b.U8(static_cast<int>(raw - 1));
            for (size_t j = 0; j < raw; ++j)
                b.bytes.insert(b.bytes.end(), pixels[i + j].begin(), pixels[i + j].end());
            i += raw;
        }
    }
    std::string name = "tga" + std::to_string(k.psize) + (k.rle ? "-rle" : "-raw") + "-origin" +
                       std::to_string(k.origin >> 4) + (k.idLength ? "-id" : "") + "-" + SizeName(size) +
                       ".tga";
    Save(folder / name, b.bytes);
}

void WriteTgas(const fs::path &folder)
{
    for (int psize : {15, 16, 24, 32})
        for (bool rle : {false, true})
            for (int origin : {0x00, 0x10, 0x20, 0x30})
                for (TSize size : kCrosses)
                    WriteTga(folder, size, {psize, rle, origin, origin == 0x20 ? 7 : 0});
}

// ---- PNG ----

struct TPngKind {
    int colorType;
    int bitDepth;
    bool interlaced;
    bool transparency;
};

struct TCloseFile {
    void operator()(std::FILE *file) const { std::fclose(file); }
};

class TPngWrite {
public:
    TPngWrite()
    {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        info = png ? png_create_info_struct(png) : nullptr;
        if (!info) {
            std::fprintf(stderr, "libpng could not start\n");
            std::exit(1);
        }
    }
    ~TPngWrite() { png_destroy_write_struct(&png, &info); }
    TPngWrite(const TPngWrite &) = delete;
    TPngWrite &operator=(const TPngWrite &) = delete;

    png_structp png = nullptr;
    png_infop info = nullptr;
};

// With no recovery point libpng aborts on an error: the arguments are all valid.
void WritePng(const fs::path &folder, TSize size, const TPngKind &k)
{
    const std::string name = "png-c" + std::to_string(k.colorType) + "-d" + std::to_string(k.bitDepth) +
                             (k.interlaced ? "-adam7" : "") + (k.transparency ? "-trns" : "") + "-" +
                             SizeName(size) + ".png";
    const fs::path path = folder / name;
    const std::unique_ptr<std::FILE, TCloseFile> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        std::fprintf(stderr, "Cannot write %s\n", path.c_str());
        std::exit(1);
    }
    TPngWrite structs;
    png_structp png = structs.png;
    png_infop info = structs.info;
    png_init_io(png, file.get());
    png_set_IHDR(png, info, size.width, size.height, k.bitDepth, k.colorType,
                 k.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);

    const int maxSample = (1 << k.bitDepth) - 1;
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;
    if (k.colorType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i <= maxSample; ++i)
            palette.push_back({static_cast<png_byte>(i * 53), static_cast<png_byte>(i * 101),
                               static_cast<png_byte>(i * 29)});
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        if (k.transparency) {
            for (int i = 0; i <= maxSample && i < 3; ++i)
                alphas.push_back(static_cast<png_byte>(i * 100));
            png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
        }
    } else if (k.transparency) {
        png_color_16 key{};
        key.gray = key.red = key.green = key.blue = 0;
        png_set_tRNS(png, info, nullptr, 0, &key);
    }

    const int channels = k.colorType == PNG_COLOR_TYPE_RGB          ? 3
                         : k.colorType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                         : k.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                    : 1;
    const size_t rowBytes = (static_cast<size_t>(size.width) * channels * k.bitDepth + 7) / 8;
    std::vector<std::vector<png_byte>> rows(size.height, std::vector<png_byte>(rowBytes, 0));
    std::vector<png_bytep> rowPointers;
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            for (int c = 0; c < channels; ++c) {
                int channel = channels <= 2 ? (c == 0 ? 0 : 3) : c;
                int value = Sample(x, y, channel);
                if (k.colorType == PNG_COLOR_TYPE_PALETTE)
                    value = (Sample(x, y, 0) + Sample(x, y, 2)) % (maxSample + 1);
                const size_t index = static_cast<size_t>(x) * channels + c;
                if (k.bitDepth == 16) {
                    rows[y][index * 2] = static_cast<png_byte>(value);
                    rows[y][index * 2 + 1] = static_cast<png_byte>(value ^ 0x5A);
                } else if (k.bitDepth == 8) {
                    rows[y][index] = static_cast<png_byte>(value);
                } else {
                    const int sample =
                        k.colorType == PNG_COLOR_TYPE_PALETTE ? value : value >> (8 - k.bitDepth);
                    const size_t bit = index * k.bitDepth;
                    rows[y][bit / 8] |= static_cast<png_byte>(sample << (8 - k.bitDepth - bit % 8));
                }
            }
        }
        rowPointers.push_back(rows[y].data());
    }
    png_set_rows(png, info, rowPointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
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

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 1;
    }
    const fs::path root = argv[1];
    for (const char *kind : {"bmp", "tga", "png"})
        fs::create_directories(root / kind);
    WriteBmps(root / "bmp");
    WriteTgas(root / "tga");
    WritePngs(root / "png");
    return 0;
}
