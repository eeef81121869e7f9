// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

// Runs the real program on skies whose files and pixel blocks pass 2 GiB and
// 4 GiB. The crosses are mostly empty: only the few pixels each sampled strip
// pixel is made of carry colour (a colour of their own for every sample), the
// rest reads as black, so a BMP can be written sparse and costs no disk space.
//
// The EightK tests (edge 8192) need about 4.5 GB of memory and minutes; CTest
// labels them "large" (ctest -L large) and the test command leaves them out.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ConverterTestSupport.h"
#include "ProgramRunner.h"
#include "TestPlatform.h"
#include "TestSupport.h"
#include "tests/fixtures/ImageFiles.h"

namespace fs = std::filesystem;

namespace {

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

// A strip pixel the test checks: face, position in the shrunk face, and the
// colour the cross gives the pixels it is made of.
struct Spot {
    int face, x, y;
    Rgb colour;
};

// Painted cross pixels, by row and then column.
using Paint = std::map<int, std::map<int, Rgb>>;

// Every spot of a grid of perSide x perSide positions on each face, from
// first to the last row and column but `inset` in from them.
std::vector<Spot> GridSpots(int size, int perSide, int inset)
{
    std::vector<Spot> spots;
    const int span = size - 1 - 2 * inset;
    for (int face = 0; face < 6; ++face)
        for (int j = 0; j < perSide; ++j)
            for (int i = 0; i < perSide; ++i) {
                const int n = int(spots.size());
                const Rgb colour{uint8_t(40 + n * 37 % 211), uint8_t(20 + n * 91 % 233),
                                 uint8_t(1 + n * 53 % 251)};
                spots.push_back(
                    {face, inset + i * span / (perSide - 1), inset + j * span / (perSide - 1), colour});
            }
    return spots;
}

// The pixels of the turned face that strip pixel (x, y) of a face is made
// of: itself at factor 1; at a factor that divides the edge, the middle 2 x 2
// of its block (where the bilinear sample point falls, halfway between them);
// otherwise a square around the sample point, wide enough for any rounding.
std::vector<std::pair<int, int>> Footprint(int edge, int factor, int x, int y)
{
    std::vector<std::pair<int, int>> pixels;
    if (factor == 1) {
        pixels.push_back({x, y});
    } else if (edge % factor == 0) {
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                pixels.push_back({x * factor + factor / 2 - 1 + dx, y * factor + factor / 2 - 1 + dy});
    } else {
        const double scale = double(edge) / (edge / factor);
        const int cx = int((x + 0.5) * scale - 0.5), cy = int((y + 0.5) * scale - 0.5);
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                pixels.push_back({cx + dx, cy + dy});
    }
    return pixels;
}

// Paints the spots' footprints into the cross; false if two spots would share
// a pixel (the grid is then too dense for the test to mean anything).
bool PaintSpots(const std::vector<Spot> &spots, int edge, int factor, Paint &paint)
{
    for (const Spot &s : spots)
        for (auto [fx, fy] : Footprint(edge, factor, s.x, s.y)) {
            if (fx < 0 || fy < 0 || fx >= edge || fy >= edge)
                return false;
            int cx, cy;
            FaceSource(s.face, edge, fx, fy, cx, cy);
            auto [it, fresh] = paint[cy].insert({cx, s.colour});
            if (!fresh && !(it->second == s.colour))
                return false;
        }
    return true;
}

// A bottom-up 24-bit BMP, every byte 0 but the painted pixels; only those
// are written, the rest of the file is a hole.
void WriteSparseBmp(const std::string &path, int edge, const Paint &paint)
{
    imagefiles::BmpFile bmp;
    bmp.width = 3 * edge;
    bmp.height = 4 * edge;
    const int64_t rowBytes = bmp.RowBytes(), start = bmp.DataOffset();
    const int64_t size = start + rowBytes * bmp.height;
    const std::vector<uint8_t> header = bmp.Build();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(header.data()), std::streamsize(header.size()));
    }
    fs::resize_file(path, std::uintmax_t(size));
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    for (const auto &[y, row] : paint)
        for (const auto &[x, c] : row) {
            out.seekp(std::streamoff(start + int64_t(bmp.height - 1 - y) * rowBytes + int64_t(x) * 3));
            const char bgr[3] = {char(c.b), char(c.g), char(c.r)};
            out.write(bgr, 3);
        }
    ASSERT_TRUE(out.good());
}

// An 8-bit RGB PNG of the same content, written a row at a time.
void WritePng(const std::string &path, int edge, const Paint &paint)
{
    FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::unique_ptr<FILE, int (*)(FILE *)> closer(file, std::fclose);
    imagefiles::PngFile png;
    png.width = uint32_t(3 * edge);
    png.height = uint32_t(4 * edge);
    png.colourType = 2;
    png.level = 1;
    const bool ok = png.Encode(file, [&paint](uint32_t y, uint8_t *row) {
        auto painted = paint.find(int(y));
        if (painted != paint.end())
            for (const auto &[x, c] : painted->second) {
                row[size_t(x) * 3] = c.r, row[size_t(x) * 3 + 1] = c.g, row[size_t(x) * 3 + 2] = c.b;
            }
    });
    ASSERT_TRUE(ok);
}

struct StripCheck {
    int width = 0, height = 0;
    int checked = 0;
    std::vector<std::string> wrong; // the first few pixels that differ
};

// Decodes the strip a row at a time (a whole one may be 1.6 GB) and compares
// every spot's pixel, and a black pixel beside it, with what it must be.
StripCheck CheckStrip(const std::string &path, int edge, int factor, const std::vector<Spot> &spots)
{
    StripCheck result;
    std::map<int, std::vector<const Spot *>> byRow;
    for (const Spot &s : spots)
        byRow[s.y].push_back(&s);

    FILE *file = std::fopen(path.c_str(), "rb");
    if (!file) {
        result.wrong.push_back("no strip written");
        return result;
    }
    std::unique_ptr<FILE, int (*)(FILE *)> closer(file, std::fclose);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_user_limits(png, 1000000, 1000000);
    std::vector<uint8_t> row;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_read_info(png, info);
        result.width = int(png_get_image_width(png, info));
        result.height = int(png_get_image_height(png, info));
        if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB_ALPHA || png_get_bit_depth(png, info) != 8) {
            result.wrong.push_back("not 8-bit RGBA");
        } else {
            row.resize(size_t(result.width) * 4);
            for (int y = 0; y < result.height; ++y) {
                png_read_row(png, row.data(), nullptr);
                auto due = byRow.find(y);
                if (due == byRow.end())
                    continue;
                for (const Spot *s : due->second) {
                    const int left = int(int64_t(edge) * s->face / factor);
                    const uint8_t *p = &row[size_t(left + s->x) * 4];
                    const uint8_t *beside = &row[size_t(left + (s->x == 0 ? 1 : s->x - 1)) * 4];
                    const bool good = p[0] == s->colour.r && p[1] == s->colour.g && p[2] == s->colour.b &&
                                      p[3] == 255 && beside[0] == 0 && beside[1] == 0 && beside[2] == 0 &&
                                      beside[3] == 255;
                    ++result.checked;
                    if (!good && result.wrong.size() < 5)
                        result.wrong.push_back("face " + std::to_string(s->face) + " at " +
                                               std::to_string(s->x) + "," + std::to_string(y));
                }
            }
        }
    } else {
        result.wrong.push_back("libpng failed to decode the strip");
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
}

// Runs the program in folder; addressSpace > 0 caps its address space at
// that many bytes.
ProgramRun In(const TempDir &folder, int64_t addressSpace = -1)
{
    ProgramRun how;
    how.workingDirectory = folder.Path().string();
    how.addressSpaceLimit = addressSpace;
    return how;
}

class LargeSky : public testing::Test {
  protected:
    // Converts input at factor and checks the strip against the spots and
    // standard error against err.
    void ExpectStrip(const std::string &input, const std::string &strip, int edge, int factor,
                     const std::vector<Spot> &spots, const std::string &err = "")
    {
        fs::remove(strip);
        const ProgramResult r = RunProgram(CS_PROGRAM, {input, std::to_string(factor)}, In(_dir));
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.out, "Loading \"" + EchoedName(input) + "\"...\r\n");
        EXPECT_EQ(r.err, err);
        const StripCheck check = CheckStrip(strip, edge, factor, spots);
        EXPECT_EQ(check.width, edge * 6 / factor);
        EXPECT_EQ(check.height, edge / factor);
        EXPECT_EQ(check.checked, int(spots.size()));
        EXPECT_TRUE(check.wrong.empty()) << check.wrong.front();
    }

    TempDir _dir;
};

// Edge 7800: the file is 2,190,240,054 bytes and the cross's pixmap
// 2,190,240,000, both past 2^31; the strip is small.
constexpr int kSmallEdge = 7800;

TEST_F(LargeSky, BmpPastTwoGibibytesConvertsAtFactor32)
{
    if (CS_SANITIZED)
        GTEST_SKIP() << "a 2.2 GB cross takes minutes and gigabytes more under the sanitizers";
    const std::vector<Spot> spots = GridSpots(kSmallEdge / 32, 8, 0);
    Paint paint;
    ASSERT_TRUE(PaintSpots(spots, kSmallEdge, 32, paint));
    const std::string input = _dir.File("sky.bmp");
    WriteSparseBmp(input, kSmallEdge, paint);
    ASSERT_EQ(fs::file_size(input), 2190240054u);
    // 7800 is no multiple of 32: 6 x 243 columns of faces in a strip of 1462.
    // The strip is named with slashes only.
    std::string output = _dir.File("sky_strip.png");
    std::replace(output.begin(), output.end(), '\\', '/');
    ExpectStrip(
        input, _dir.File("sky_strip.png"), kSmallEdge, 32, spots,
        "cubestrip: " + output +
            ": warning: the face edge (7800) is not a multiple of the factor (32): the strip is 1462 x "
            "243 pixels and 4 columns belong to no face\r\n");
}

TEST_F(LargeSky, MemoryThatRunsOutEndsTheRunWithOneLineNamingTheBytes)
{
    if (CS_SANITIZED)
        GTEST_SKIP() << "the sanitizers cannot run in a capped address space";
    Paint none;
    const std::string input = _dir.File("sky.bmp");
    WriteSparseBmp(input, kSmallEdge, none);
    // 1 GiB of address space holds the program but not the cross.
    const ProgramRun capped = In(_dir, int64_t(1) << 30);
    if (const std::string why = ProgramRunUnsupported(capped); !why.empty())
        GTEST_SKIP() << why;
    const ProgramResult r = RunProgram(CS_PROGRAM, {input, "32"}, capped);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "Loading \"" + EchoedName(input) + "\"...\r\n");
    EXPECT_EQ(r.err, "Out of memory: a pixmap of 23400 x 31200 pixels needs 2190240000 bytes");
    // Nothing was written, not even a temporary file.
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(_dir.Path()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"sky.bmp"}));
}

// Edge 8192: a 24576 x 32768 cross, 2,415,919,104 bytes of pixels, and a
// 49152 x 8192 strip of 1,610,612,736 bytes at factor 1.
constexpr int kEdge = 8192;

class EightK : public LargeSky {
  protected:
    void SetUp() override
    {
        if (CS_SANITIZED)
            GTEST_SKIP() << "4.5 GB and many minutes under the sanitizers";
        // Both factors' spots live in one cross, apart from each other.
        _spots1 = GridSpots(kEdge, 8, 0);
        _spots8 = GridSpots(kEdge / 8, 7, 5);
        ASSERT_TRUE(PaintSpots(_spots1, kEdge, 1, _paint));
        ASSERT_TRUE(PaintSpots(_spots8, kEdge, 8, _paint));
    }

    void ExpectBothFactors(const std::string &input, const std::string &strip)
    {
        ExpectStrip(input, strip, kEdge, 1, _spots1);
        fs::remove(strip);
        ExpectStrip(input, strip, kEdge, 8, _spots8);
        fs::remove(strip);
    }

    std::vector<Spot> _spots1, _spots8;
    Paint _paint;
};

TEST_F(EightK, BmpConvertsAtFactors1And8)
{
    const std::string input = _dir.File("sky.bmp");
    WriteSparseBmp(input, kEdge, _paint);
    ASSERT_EQ(fs::file_size(input), 2415919158u);
    ExpectBothFactors(input, _dir.File("sky_strip.png"));
}

TEST_F(EightK, PngConvertsAtFactors1And8)
{
    const std::string input = _dir.File("sky.png");
    WritePng(input, kEdge, _paint);
    ExpectBothFactors(input, _dir.File("sky_strip.png"));
}

} // namespace
