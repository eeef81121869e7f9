// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

// make_cross: the benchmark's crosses. For each edge E it writes an upright
// 3 x 4 cross, 3E x 4E pixels, as
//   cross_E.bmp  24-bit BMP, bottom-up rows
//   cross_E.png  8-bit RGB PNG, libpng's default compression
//   cross_E.tga  32-bit uncompressed TGA, alpha 255 on the faces, 0 elsewhere
// Each face looks like a photographed sky: a gradient, soft clouds and a
// little sensor noise, so that PNG filters and zlib work as hard as on real
// skies; the corner cells are black. The bytes depend only on the edge.
// Rows are made one at a time, so an edge-8192 cross takes no more memory
// than a row.
//
//   make_cross OUTDIR [--edges E...] [--formats bmp|png|tga...]
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The cells that hold a face, (column, row).
constexpr int kFaceCells[6][2] = {{1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}, {1, 3}};

uint32_t Hash(uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

uint32_t Hash(uint32_t a, uint32_t b, uint32_t c) { return Hash(a ^ Hash(b ^ Hash(c))); }

// A uniform number in [-1, 1].
float Signed(uint32_t h) { return float(h >> 8) * (2.0f / 16777215.0f) - 1.0f; }

float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }

// What one face looks like: its colours, its tilt and its seed.
struct FaceLook {
    float top[3];
    float bottom[3];
    float tilt;
    uint32_t seed;
};

FaceLook LookOf(int edge, int face)
{
    FaceLook look;
    look.seed = Hash(uint32_t(edge), uint32_t(face), 0x5ca1ab1eU);
    auto within = [&](int k, float low, float high) {
        return low + (high - low) * (Signed(Hash(look.seed + uint32_t(k))) + 1.0f) * 0.5f;
    };
    const float topLow[3] = {20, 60, 140}, topHigh[3] = {50, 100, 190};
    const float bottomLow[3] = {150, 170, 200}, bottomHigh[3] = {200, 210, 240};
    for (int c = 0; c < 3; ++c) {
        look.top[c] = within(c, topLow[c], topHigh[c]);
        look.bottom[c] = within(3 + c, bottomLow[c], bottomHigh[c]);
    }
    look.tilt = within(6, -0.2f, 0.2f);
    return look;
}

// Smooth noise in [-1, 1] over a lattice of cells x cells across the face.
float ValueNoise(uint32_t seed, int cells, float u, float v)
{
    const float x = u * float(cells), y = v * float(cells);
    const int i = int(x), j = int(y);
    const float fx = Smooth(x - float(i)), fy = Smooth(y - float(j));
    auto at = [&](int a, int b) {
        const uint32_t corner = uint32_t(a) * 0x9e3779b1U + uint32_t(b) * 0x85ebca77U + uint32_t(cells);
        return Signed(Hash(seed + Hash(corner)));
    };
    const float top = at(i, j) + (at(i + 1, j) - at(i, j)) * fx;
    const float bottom = at(i, j + 1) + (at(i + 1, j + 1) - at(i, j + 1)) * fx;
    return top + (bottom - top) * fy;
}

uint8_t Clamp(float value)
{
    const float rounded = std::nearbyint(value);
    return uint8_t(rounded < 0 ? 0 : rounded > 255 ? 255 : rounded);
}

// Pixel (x, y) of a face, edge pixels a side.
void SkyPixel(const FaceLook &look, int edge, int x, int y, uint8_t rgb[3])
{
    const float u = (float(x) + 0.5f) / float(edge), v = (float(y) + 0.5f) / float(edge);
    float t = v + look.tilt * (u - 0.5f);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    float cloud = ValueNoise(look.seed, 5, u, v) + 0.5f * ValueNoise(look.seed + 1, 20, u, v) +
                  0.25f * ValueNoise(look.seed + 2, 80, u, v);
    cloud = cloud > 0.3f ? (cloud - 0.3f) * 70.0f : 0.0f;
    const float whiten[3] = {1.0f, 0.97f, 0.9f};
    const float noise[3] = {1.4f, 1.6f, 1.9f};
    for (int c = 0; c < 3; ++c) {
        // Three uniform draws make a bell-shaped grain of unit spread.
        const uint32_t h = Hash(look.seed ^ 0x9e3779b9U, uint32_t(y) * 3u + uint32_t(c), uint32_t(x));
        const float grain = Signed(h) + Signed(Hash(h)) + Signed(Hash(h + 1));
        rgb[c] = Clamp(look.top[c] * (1 - t) + look.bottom[c] * t + cloud * whiten[c] + grain * noise[c]);
    }
}

// One row of the cross as RGBA, alpha 255 on the faces and 0 elsewhere.
class CrossRows {
  public:
    explicit CrossRows(int edge) : _edge(edge)
    {
        for (int face = 0; face < 6; ++face)
            _looks[face] = LookOf(edge, face);
    }

    void Row(int y, uint8_t *rgba) const
    {
        std::memset(rgba, 0, size_t(_edge) * 3 * 4);
        const int cellRow = y / _edge;
        for (int face = 0; face < 6; ++face) {
            if (kFaceCells[face][1] != cellRow)
                continue;
            uint8_t *out = rgba + size_t(kFaceCells[face][0]) * _edge * 4;
            for (int x = 0; x < _edge; ++x, out += 4) {
                SkyPixel(_looks[face], _edge, x, y - cellRow * _edge, out);
                out[3] = 255;
            }
        }
    }

  private:
    int _edge;
    FaceLook _looks[6];
};

void PutLe(std::vector<uint8_t> &bytes, size_t at, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + i] = uint8_t(value >> (8 * i));
}

bool WriteBmp(const std::string &path, const CrossRows &rows, int edge)
{
    const uint32_t width = 3 * uint32_t(edge), height = 4 * uint32_t(edge);
    const size_t rowBytes = (size_t(width) * 3 + 3) & ~size_t(3);
    const uint64_t fileBytes = 54 + uint64_t(rowBytes) * height;
    std::vector<uint8_t> header(54, 0);
    header[0] = 'B';
    header[1] = 'M';
    PutLe(header, 2, fileBytes > UINT32_MAX ? 0 : uint32_t(fileBytes), 4);
    PutLe(header, 10, 54, 4);
    PutLe(header, 14, 40, 4);
    PutLe(header, 18, width, 4);
    PutLe(header, 22, height, 4);
    PutLe(header, 26, 1, 2);
    PutLe(header, 28, 24, 2);
    PutLe(header, 34, uint32_t(rowBytes * height), 4);
    PutLe(header, 38, 2835, 4); // 72 dots an inch
    PutLe(header, 42, 2835, 4);
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(header.data(), 1, header.size(), file) == header.size();
    std::vector<uint8_t> rgba(size_t(width) * 4), bgr(rowBytes, 0);
    for (uint32_t y = height; ok && y-- > 0;) {
        rows.Row(int(y), rgba.data());
        for (size_t x = 0; x < width; ++x) {
            bgr[3 * x] = rgba[4 * x + 2];
            bgr[3 * x + 1] = rgba[4 * x + 1];
            bgr[3 * x + 2] = rgba[4 * x];
        }
        ok = std::fwrite(bgr.data(), 1, bgr.size(), file) == bgr.size();
    }
    return std::fclose(file) == 0 && ok;
}

bool WriteTga(const std::string &path, const CrossRows &rows, int edge)
{
    const int width = 3 * edge, height = 4 * edge;
    if (width > 65535 || height > 65535)
        return false;
    std::vector<uint8_t> header(18, 0);
    header[2] = 2; // uncompressed true colour
    PutLe(header, 12, uint32_t(width), 2);
    PutLe(header, 14, uint32_t(height), 2);
    header[16] = 32;
    header[17] = 8; // 8 alpha bits, bottom row first
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(header.data(), 1, header.size(), file) == header.size();
    std::vector<uint8_t> rgba(size_t(width) * 4);
    for (int y = height; ok && y-- > 0;) {
        rows.Row(y, rgba.data());
        for (size_t x = 0; x < size_t(width); ++x)
            std::swap(rgba[4 * x], rgba[4 * x + 2]);
        ok = std::fwrite(rgba.data(), 1, rgba.size(), file) == rgba.size();
    }
    return std::fclose(file) == 0 && ok;
}

// libpng's part: plain C data only in the frame that sets the jump, so a
// failure jumps over nothing that needs destroying.
bool EncodePng(FILE *file, const CrossRows *rows, int edge, uint8_t *rgba, uint8_t *rgb)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(3 * edge), png_uint_32(4 * edge), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < 4 * edge; ++y) {
        rows->Row(y, rgba);
        for (int x = 0; x < 3 * edge; ++x)
            std::memcpy(rgb + 3 * size_t(x), rgba + 4 * size_t(x), 3);
        png_write_row(png, rgb);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool WritePng(const std::string &path, const CrossRows &rows, int edge)
{
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::vector<uint8_t> rgba(size_t(edge) * 3 * 4), rgb(size_t(edge) * 3 * 3);
    const bool ok = EncodePng(file, &rows, edge, rgba.data(), rgb.data());
    return std::fclose(file) == 0 && ok;
}

int Usage()
{
    std::fprintf(stderr, "usage: make_cross OUTDIR [--edges E...] [--formats bmp|png|tga...]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || argv[1][0] == '-')
        return Usage();
    const std::string folder = argv[1];
    std::vector<int> edges = {512, 1024, 2048};
    std::vector<std::string> formats = {"bmp", "png", "tga"};
    for (int i = 2; i < argc;) {
        const std::string option = argv[i++];
        if (option != "--edges" && option != "--formats")
            return Usage();
        option == "--edges" ? edges.clear() : formats.clear();
        for (; i < argc && argv[i][0] != '-'; ++i) {
            if (option == "--formats") {
                formats.push_back(argv[i]);
                continue;
            }
            const int edge = std::atoi(argv[i]);
            if (edge < 1 || edge > 16384)
                return Usage();
            edges.push_back(edge);
        }
    }
    for (int edge : edges) {
        const CrossRows rows(edge);
        for (const std::string &format : formats) {
            const std::string path = folder + "/cross_" + std::to_string(edge) + "." + format;
            bool ok = false;
            if (format == "bmp")
                ok = WriteBmp(path, rows, edge);
            else if (format == "png")
                ok = WritePng(path, rows, edge);
            else if (format == "tga")
                ok = WriteTga(path, rows, edge);
            else
                return Usage();
            if (!ok) {
                std::fprintf(stderr, "make_cross: could not write %s\n", path.c_str());
                return 1;
            }
            std::printf("%s %dx%d\n", path.c_str(), 3 * edge, 4 * edge);
        }
    }
    return 0;
}
