// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

// Every other test trusts these files, so they are checked here against bytes
// written out by hand from the published layouts, and against libpng.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tools/ImageFiles.h"

namespace {

using imagefiles::Bytes;

// Holds both byte strings ready made, so the test body is a single comparison and one suite can
// check whole files as well as bare packet lists.
struct FileCase {
    std::string name;
    Bytes built;
    Bytes expected;
};

std::string CaseName(const testing::TestParamInfo<FileCase> &info) { return info.param.name; }

class BmpBytes : public testing::TestWithParam<FileCase> {};

TEST_P(BmpBytes, AreTheLayoutsOwn) { EXPECT_EQ(GetParam().built, GetParam().expected); }

// Each case sets the fields it is about and leaves the rest to BmpFile's defaults. The expected
// bytes are the 14-byte file header, the info header, then masks, palette, gap and rows as the
// case has them.
std::vector<FileCase> BmpCases()
{
    imagefiles::BmpFile plain;
    plain.width = 2;
    plain.height = 2;
    plain.rows = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};

    // The rows start at 14 + 40 + 8 palette bytes + 2 gap bytes = 64. Three 1-bit pixels fit in
    // one byte, which is padded to 4, so the file has 68 bytes. The padding value 0x77 makes the
    // filler visible.
    imagefiles::BmpFile paletted;
    paletted.width = 3;
    paletted.height = 1;
    paletted.topDown = true;
    paletted.bitCount = 1;
    paletted.coloursUsed = 2;
    paletted.palette = {0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0};
    paletted.gap = {0xEE, 0xEE};
    paletted.rows = {{0xA0}};
    paletted.rowPadding = 0x77;

    // A 60-byte header has 20 bytes past the first 40: four masks take 16 and headerFill the last
    // 4. The size field of 78 counts one 4-byte row, although no row is given and only 74 bytes
    // are written.
    imagefiles::BmpFile masksInside;
    masksInside.width = 1;
    masksInside.height = 1;
    masksInside.bitCount = 32;
    masksInside.compression = 3;
    masksInside.headerSize = 60;
    masksInside.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    masksInside.headerFill = 0x99;

    // With a 40-byte header the three masks follow it, and headerFill has no place to appear. The
    // file size and data offset set here must reach the file as given, even though they do not
    // match its contents.
    imagefiles::BmpFile masksAfter = masksInside;
    masksAfter.headerSize = 40;
    masksAfter.masks.resize(3);
    masksAfter.fileSize = 0x12345678;
    masksAfter.dataOffset = 0x40;

    const Bytes zeros20(20, 0); // image size, resolution and colour counts
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes &p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    return {
        // 24 bits: rows of 6 bytes padded to 8, the bottom row first.
        {"Rgb24BottomUp", plain.Build(),
         cat({{'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0},
              {40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0},
              zeros20,
              {7, 8, 9, 10, 11, 12, 0, 0, 1, 2, 3, 4, 5, 6, 0, 0}})},
        // A negative height for top-down; the rows start past palette and gap.
        {"Pal1TopDown", paletted.Build(),
         cat({{'B', 'M', 68, 0, 0, 0, 0, 0, 0, 0, 64, 0, 0, 0},
              {40, 0, 0, 0, 3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 1, 0, 0, 0, 0, 0},
              {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0},
              {0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0, 0xEE, 0xEE, 0xA0, 0x77, 0x77, 0x77}})},
        // Masks fill the 20 bytes past the first 40 as far as they go.
        {"MasksInsideALongerHeader", masksInside.Build(),
         cat({{'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 74, 0, 0, 0},
              {60, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 32, 0, 3, 0, 0, 0},
              zeros20,
              {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0x99, 0x99, 0x99, 0x99}})},
        {"MasksAfterA40ByteHeaderAndFieldsOverridden", masksAfter.Build(),
         cat({{'B', 'M', 0x78, 0x56, 0x34, 0x12, 0, 0, 0, 0, 0x40, 0, 0, 0},
              {40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 32, 0, 3, 0, 0, 0},
              zeros20,
              {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0}})},
    };
}

INSTANTIATE_TEST_SUITE_P(Files, BmpBytes, testing::ValuesIn(BmpCases()), CaseName);

class TgaBytes : public testing::TestWithParam<FileCase> {};

TEST_P(TgaBytes, AreTheLayoutsOwn) { EXPECT_EQ(GetParam().built, GetParam().expected); }

std::vector<FileCase> TgaCases()
{
    // The fields get values whose bytes differ, so a swapped or misplaced one shows: width 300 is
    // 44 + 1 * 256, stored as 44, 1. The descriptor joins 8 alpha bits, 0x20 for the top origin
    // and interleave 2 shifted up to 0x80.
    imagefiles::TgaFile tga;
    tga.imageType = 10;
    tga.width = 300;
    tga.height = 2;
    tga.pixelBits = 32;
    tga.alphaBits = 8;
    tga.origin = imagefiles::TgaOrigin::TopLeft;
    tga.xOrigin = 0x0102;
    tga.id = {'a', 'b'};
    tga.data = {0xD0};
    tga.colourMapType = 1;
    tga.colourMapFirst = 3;
    tga.colourMapLength = 0x0405;
    tga.colourMapEntryBits = 24;
    tga.colourMap = {0xC0};
    tga.interleave = 2;
    // Does not match the two ID bytes on purpose: the header must carry the 9 while the ID itself
    // stays two bytes long.
    tga.idLength = 9;

    // ID length, colour map type, image type, colour map (first, length, bits),
    // x and y origin, width, height, bits, descriptor; then ID, map and data.
    const Bytes header = {9, 1, 10, 3, 0, 5, 4, 24, 2, 1, 0, 0, 44, 1, 2, 0, 32, 0x08 | 0x20 | 0x80};
    Bytes file = header;
    file.insert(file.end(), {'a', 'b', 0xC0, 0xD0});
    const Bytes a = {1}, b = {2}, c = {3}, d = {4};
    // A packet's first byte is its pixel count less one, with 0x80 added for a run. Three times a
    // gives 0x82, the raw pair b, c gives 0x01, the two d give 0x81, and the single b at the end
    // is a raw packet with 0x00.
    const std::vector<Bytes> mixed = {a, a, a, b, c, d, d, b};
    // The count has seven bits, so a packet holds at most 128 pixels: 130 equal ones become 0xFF
    // for 128 and 0x81 for the other 2.
    const std::vector<Bytes> long130(130, a);
    return {
        {"Header", tga.Build(), file},
        // A run, then a raw packet that stops where the next run starts.
        {"RunLengthPackets", imagefiles::TgaRunLength(mixed), {0x82, 1, 0x01, 2, 3, 0x81, 4, 0x00, 2}},
        {"RunLengthRunsStopAt128", imagefiles::TgaRunLength(long130), {0xFF, 1, 0x81, 1}},
    };
}

INSTANTIATE_TEST_SUITE_P(Files, TgaBytes, testing::ValuesIn(TgaCases()), CaseName);

TEST(PngBytes, ChunksCarryLengthTypeDataAndCrc)
{
    // IEND's CRC is the one every PNG ends with.
    const Bytes iend = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    Bytes png;
    imagefiles::AppendPngChunk(png, {"IEND", {}});
    EXPECT_EQ(png, iend);

    // The false length is written high byte first although the chunk has no data. It leaves the
    // CRC alone, since a PNG CRC covers type and data only. crcFlip is XORed in: 0xAE becomes 0x51
    // and 0x82 becomes 0x83.
    imagefiles::PngChunk lying("IEND", {});
    lying.length = 0x01020304;
    lying.crcFlip = 0xFF000001;
    // AppendPngChunk adds to what is there, so the first chunk has to go.
    png.clear();
    imagefiles::AppendPngChunk(png, lying);
    EXPECT_EQ(png, (Bytes{1, 2, 3, 4, 'I', 'E', 'N', 'D', 0x51, 0x42, 0x60, 0x83}));

    // Without chunks the bare signature remains, so no IHDR or IEND is added unasked.
    EXPECT_EQ(imagefiles::PngFromChunks({}), (Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}));
}

// A PNG as libpng reads it: the header, and the rows as stored (packed,
// de-interlaced, no transform).
struct Stored {
    // Turns true only after the file was read through to its end. While it is false the other
    // fields may be partly filled.
    bool read = false;
    uint32_t width = 0, height = 0;
    int bitDepth = 0, colourType = 0, interlace = 0;
    // These stay 0 when the file has no such chunk, because libpng then leaves its output
    // arguments alone.
    int paletteEntries = 0, transparent = 0;
    std::vector<Bytes> rows;
};

struct TMemoryInput {
    const Bytes *png;
    // Index of the next byte to hand out, moved on by ReadMemory.
    size_t at;
};

void ReadMemory(png_structp png, png_bytep out, png_size_t count) noexcept
{
    auto *in = static_cast<TMemoryInput *>(png_get_io_ptr(png));
    // png_error jumps back to ReadFrame and does not return, so a request past the end copies
    // nothing.
    if (in->at + count > in->png->size())
        png_error(png, "ends early");
    std::copy_n(in->png->data() + in->at, count, out);
    in->at += count;
}

// libpng's error path jumps back into this frame, so it holds plain data only.
bool ReadFrame(png_structp png, png_infop info, TMemoryInput *in, Stored *out, std::vector<png_bytep> *rows)
{
    // Gives 0 on the first pass and non-zero when libpng jumps back after an error. It must stand
    // before the other libpng calls, which would have nowhere to return to. The vectors live in
    // ReadStored so that the jump skips no destructor.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, in, ReadMemory);
    png_read_info(png, info);
    png_get_IHDR(png, info, &out->width, &out->height, &out->bitDepth, &out->colourType, &out->interlace,
                 nullptr, nullptr);
    png_colorp palette = nullptr;
    png_get_PLTE(png, info, &palette, &out->paletteEntries);
    png_get_tRNS(png, info, nullptr, &out->transparent, nullptr);
    // Makes png_read_image run every Adam7 pass and deliver complete rows. It has to be set before
    // png_read_update_info, which fixes the row size asked for below.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    // The rows get their full size before their addresses are collected; resizing them later would
    // leave libpng with dangling pointers.
    out->rows.assign(out->height, Bytes(rowBytes));
    for (Bytes &row : out->rows)
        rows->push_back(row.data());
    png_read_image(png, rows->data());
    // Reads on through IEND, so a file cut off after its pixels also counts as unread.
    png_read_end(png, nullptr);
    return true;
}

Stored ReadStored(const Bytes &file)
{
    Stored out;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    TMemoryInput in = {&file, 0};
    std::vector<png_bytep> rows;
    // If either struct could not be created, the short circuit skips ReadFrame and read stays
    // false.
    out.read = png && info && ReadFrame(png, info, &in, &out, &rows);
    // Runs after success and failure alike, since ReadFrame returns normally in both cases.
    png_destroy_read_struct(&png, &info, nullptr);
    return out;
}

struct PngCase {
    std::string name;
    imagefiles::PngFile file;
};

// Small images of sub-byte, byte and 16-bit samples, each of odd size so
// that every Adam7 pass has ragged edges.
std::vector<PngCase> PngCases()
{
    auto image = [](uint32_t width, uint32_t height, int depth, int colourType) {
        imagefiles::PngFile f;
        f.width = width;
        f.height = height;
        f.bitDepth = uint8_t(depth);
        f.colourType = uint8_t(colourType);
        for (uint32_t y = 0; y < height; ++y) {
            Bytes row(f.RowBytes());
            for (size_t i = 0; i < row.size(); ++i)
                row[i] = uint8_t(y * 31 + i * 17 + 5);
            // ExpectRowsRead compares whole bytes, so bits that belong to no pixel need a known
            // value. For width 13 at 1 bit, 13 % 8 = 5 and the mask 0xFF << 3 keeps the top five
            // bits.
            if (depth < 8 && width * depth % 8)
                row.back() &= uint8_t(0xFF << (8 - width * depth % 8)); // unused low bits stay 0
            f.rows.push_back(row);
        }
        return f;
    };
    std::vector<PngCase> cases = {
        {"Grey1", image(13, 9, 1, 0)},       {"Grey2", image(11, 7, 2, 0)},
        {"Palette4", image(9, 10, 4, 3)},    {"Rgb8", image(10, 9, 8, 2)},
        {"GreyAlpha8", image(5, 3, 8, 4)},   {"Rgba16", image(7, 5, 16, 6)},
        {"Grey16Wide", image(17, 2, 16, 0)},
    };
    for (PngCase &c : cases) {
        // A 4-bit index can reach 15, so the palette needs 16 entries of three bytes. The
        // transparency list is shorter than the palette, which PNG allows.
        if (c.file.colourType == 3) {
            c.file.palette.assign(16 * 3, 0x42);
            c.file.transparency = {0, 128};
        }
    }
    return cases;
}

class PngRows : public testing::TestWithParam<PngCase> {
  protected:
    void ExpectRowsRead(const imagefiles::PngFile &f, const Bytes &file)
    {
        const Stored s = ReadStored(file);
        // After a failed read the other fields mean nothing, so the helper stops here.
        ASSERT_TRUE(s.read);
        EXPECT_EQ(s.width, f.width);
        EXPECT_EQ(s.height, f.height);
        EXPECT_EQ(s.bitDepth, f.bitDepth);
        EXPECT_EQ(s.colourType, f.colourType);
        EXPECT_EQ(s.interlace, f.interlaceMethod);
        EXPECT_EQ(s.paletteEntries, int(f.palette.size() / 3));
        EXPECT_EQ(s.transparent, int(f.transparency.size()));
        EXPECT_EQ(s.rows, f.rows);
    }
};

// The same rows are expected both times: interlacing changes the order of the pixels in the file,
// and libpng puts them back.
TEST_P(PngRows, AssembledByHandReadBackProgressiveAndInterlaced)
{
    imagefiles::PngFile f = GetParam().file;
    ExpectRowsRead(f, f.Build());
    f.interlaceMethod = 1;
    ExpectRowsRead(f, f.Build());
}

// If Encode refuses, it returns no bytes, and the empty file then fails in ExpectRowsRead as
// unread.
TEST_P(PngRows, WrittenByLibpngReadBackProgressiveAndInterlaced)
{
    imagefiles::PngFile f = GetParam().file;
    ExpectRowsRead(f, f.Encode());
    f.interlaceMethod = 1;
    ExpectRowsRead(f, f.Encode());
}

INSTANTIATE_TEST_SUITE_P(Images, PngRows, testing::ValuesIn(PngCases()),
                         [](const testing::TestParamInfo<PngCase> &info) { return info.param.name; });

// Each refusal has a single cause, so the chunk is cleared before the bit depth becomes 3, which
// PNG does not have. The last check shows that the same image is written once both causes are
// gone.
TEST(PngEncode, RefusesWhatLibpngWouldNotWriteAsAsked)
{
    imagefiles::PngFile f;
    f.width = f.height = 1;
    f.rows = {{0}};
    f.beforeData.emplace_back("tEXt", Bytes{'a', 0, 'b'});
    EXPECT_TRUE(f.Encode().empty()) << "extra chunks";
    f.beforeData.clear();
    f.bitDepth = 3;
    EXPECT_TRUE(f.Encode().empty()) << "a bad header";
    f.bitDepth = 8;
    EXPECT_FALSE(f.Encode().empty());
}

} // namespace
