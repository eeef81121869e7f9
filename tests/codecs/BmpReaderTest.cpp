// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "codecs/BmpReader.h"
#include "stream/MemoryStream.h"
#include "tests/fixtures/ImageFiles.h"

using namespace cubestrip;

namespace {

using imagefiles::BmpFile;

// Runs the BMP loader over files built in memory and checks both outcomes, a decoded image or a
// refusal with its reason. Fields() and its helpers build a header, the case tables append
// palettes and rows to it, and Load() passes the bytes to a fresh loader through a memory stream.
// The decode and refusal tables each feed parameterised tests that cover the full load as well as
// the size probe. Separate tests then deal with streams that end early or have no size, the stream
// position after a load, and the registration of the loader in the global chain. Expected rows are
// listed top row first, while a BMP with a positive height stores its bottom row first.
PPixmap Load(const Bytes &file)
{
    TPixmapLoaderBMP loader;
    return loader.LoadPixmap(TMemoryStream::Create(file));
}

// Two entries of a colour table: blue, green, red, unused.
const Bytes kPal2 = {0x10, 0x20, 0x30, 0x00, 0xA0, 0xB0, 0xC0, 0x00};

// The headers alone (rows and palettes follow in each case); the file size
// field is never trusted, so it holds junk.
BmpFile Fields(int width, int height, int bits, uint32_t dataOffset, int coloursUsed = 0)
{
    // A negative height passes through unchanged and marks rows stored top down, as
    // NegativeHeightStoresRowsTopDown relies on.
    BmpFile f;
    f.fileSize = 0xDEADBEEF;
    f.width = width;
    f.height = height;
    f.bitCount = static_cast<uint16_t>(bits);
    f.xPixelsPerMetre = f.yPixelsPerMetre = 2835;
    // Counted from the start of the BMP: 54 is the 14-byte file header plus a 40-byte information
    // header, and a palette adds four bytes for each entry. With 0 the rows are expected straight
    // after the headers, masks and palette.
    f.dataOffset = dataOffset;
    // With 0 here an 8-bit file carries a full table of 256 entries, which is why such files below
    // get 1024 palette bytes.
    f.coloursUsed = coloursUsed;
    return f;
}

// ---- Files that decode.

Bytes Pal300()
{
    // An index of one byte can reach 256 entries, so the last 44 are marked 0xEE and must never
    // show up in a decoded pixel. They still take up 176 of the 1200 bytes: a reader that began
    // the rows right after entry 255 would take the index bytes from those 0xEE entries instead of
    // 255 and 1.
    Bytes pal;
    for (int i = 0; i < 300; ++i) {
        Bytes entry = i < 256 ? Bytes{uint8_t(i), 0x01, 0x02, 0x00} : Bytes{0xEE, 0xEE, 0xEE, 0x00};
        pal.insert(pal.end(), entry.begin(), entry.end());
    }
    return pal;
}

// Every channel of every entry differs, so a wrong nibble or a swapped channel shows in the
// result: entry 3 is 0x30, 0x31, 0x32. The fourth byte is 0xFF here and 0 in other palettes, and
// the 24-bit output must not depend on it.
Bytes Pal16()
{
    Bytes pal;
    for (int i = 0; i < 16; ++i)
        pal.insert(pal.end(), {uint8_t(0x10 * i), uint8_t(0x10 * i + 1), uint8_t(0x10 * i + 2), 0xFF});
    return pal;
}

// Bit-field masks in the usual order: red, green, blue (and alpha).
const std::vector<uint32_t> kRgbMasks = {0x00FF0000, 0x0000FF00, 0x000000FF};
const std::vector<uint32_t> kRgbAlphaMasks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};

// The offset has to agree with the header size. After a 40-byte header three masks take 12 more
// bytes, so rows start at 54 + 12 = 66. Headers of 56 and 124 bytes contain the masks, so rows
// start at 14 + 56 = 70 and 14 + 124 = 138.
BmpFile BitFields(int headerSize, uint32_t dataOffset, std::vector<uint32_t> masks = kRgbMasks)
{
    BmpFile f = Fields(1, 1, 32, dataOffset);
    f.headerSize = headerSize;
    f.compression = 3;
    f.masks = std::move(masks);
    return f;
}

// A longer information header, its bytes past the masks all `fill`.
BmpFile WithHeader(BmpFile f, int headerSize, uint8_t fill)
{
    // The copy is changed and returned, so calls can be nested. The non-zero fill shows whether a
    // reader mistakes the rest of a long header for palette or pixels: with 108 bytes the palette
    // starts at 14 + 108 = 122, not at 54.
    f.headerSize = headerSize;
    f.headerFill = fill;
    return f;
}

// An entry holds the name, file bytes, width, height, pixel format and the expected rows without
// padding. File rows are padded to a multiple of four bytes, so three 24-bit pixels take 9 bytes
// and are stored in 12. Padding is often 0xEE, so that a byte of it leaking into a pixel is
// noticed.
std::vector<DecodeCase> DecodeCases()
{
    // Indices are taken from the high end of a byte. The 1-bit row 0xA0, 0x80 gives
    // 1,0,1,0,0,0,0,0,1 for nine pixels, and the 4-bit row 0x15, 0x00 gives 1, 5, 0, where 5 lies
    // past the two colours present and turns black. In 32-bit files the fourth bytes are judged
    // over the whole image: if all are zero the pixels become opaque, but a single 0x40 in one row
    // keeps every fourth byte as alpha, zeros included.
    return {
        {"Rgb24Width1PadsRowsToFourBytes",
         Cat({Fields(1, 2, 24, 54).Build(), {1, 2, 3, 0xEE}, {4, 5, 6, 0xEE}}),
         1,
         2,
         FMT_BGR888,
         {{4, 5, 6}, {1, 2, 3}}},
        {"Rgb24Width3PadsRowsToTwelveBytes",
         Cat({Fields(3, 2, 24, 54).Build(),
              {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE, 0xEE},
              {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0xEE, 0xEE, 0xEE}}),
         3,
         2,
         FMT_BGR888,
         {{0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19}, {1, 2, 3, 4, 5, 6, 7, 8, 9}}},
        {"Pal1Width9TakesBitsMostSignificantFirst",
         Cat({Fields(9, 2, 1, 62).Build(), kPal2, {0x00, 0x00, 0xFF, 0xFF}, {0xA0, 0x80, 0xFF, 0xFF}}),
         9,
         2,
         FMT_BGR888,
         {{0xA0, 0xB0, 0xC0, 0x10, 0x20, 0x30, 0xA0, 0xB0, 0xC0, 0x10, 0x20, 0x30, 0x10, 0x20,
           0x30, 0x10, 0x20, 0x30, 0x10, 0x20, 0x30, 0x10, 0x20, 0x30, 0xA0, 0xB0, 0xC0},
          {0x10, 0x20, 0x30, 0x10, 0x20, 0x30, 0x10, 0x20, 0x30, 0x10, 0x20, 0x30, 0x10, 0x20,
           0x30, 0x10, 0x20, 0x30, 0x10, 0x20, 0x30, 0x10, 0x20, 0x30, 0x10, 0x20, 0x30}}},
        {"Pal1WithOneColourLeavesTheSecondBlackAndReadsRowsAtTheOffset",
         Cat({Fields(2, 1, 1, 58, 1).Build(), {0x11, 0x22, 0x33, 0x00}, {0x40, 0, 0, 0}}),
         2,
         1,
         FMT_BGR888,
         {{0x11, 0x22, 0x33, 0, 0, 0}}},
        {"Pal4Width3TakesHighNibbleFirst",
         Cat({Fields(3, 1, 4, 54 + 64).Build(), Pal16(), {0x3A, 0x7F, 0xEE, 0xEE}}),
         3,
         1,
         FMT_BGR888,
         {{0x30, 0x31, 0x32, 0xA0, 0xA1, 0xA2, 0x70, 0x71, 0x72}}},
        {"Pal4IndexPastColoursUsedIsBlack",
         Cat({Fields(3, 1, 4, 62, 2).Build(), {1, 2, 3, 0, 4, 5, 6, 0}, {0x15, 0x00, 0, 0}}),
         3,
         1,
         FMT_BGR888,
         {{4, 5, 6, 0, 0, 0, 1, 2, 3}}},
        {"Pal8Width3PadsRows",
         Cat({Fields(3, 2, 8, 66, 3).Build(),
              {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0},
              {0, 0, 0, 0xEE},
              {2, 0, 1, 0xEE}}),
         3,
         2,
         FMT_BGR888,
         {{7, 8, 9, 1, 2, 3, 4, 5, 6}, {1, 2, 3, 1, 2, 3, 1, 2, 3}}},
        {"Pal8ColoursUsed300ReadsTheTableAndSkipsTheRest",
         Cat({Fields(2, 1, 8, 54 + 1200, 300).Build(), Pal300(), {255, 1, 0xEE, 0xEE}}),
         2,
         1,
         FMT_BGR888,
         {{255, 1, 2, 1, 1, 2}}},
        {"Pal8ColoursUsed300WithoutOffsetRowsFollowThePalette",
         Cat({Fields(2, 1, 8, 0, 300).Build(), Pal300(), {255, 1, 0xEE, 0xEE}}),
         2,
         1,
         FMT_BGR888,
         {{255, 1, 2, 1, 1, 2}}},
        {"Pal8DataOffsetGapIsSkipped",
         Cat({Fields(2, 1, 8, 62 + 6, 2).Build(), kPal2, Fill(6, 0x00), {1, 0, 0xEE, 0xEE}}),
         2,
         1,
         FMT_BGR888,
         {{0xA0, 0xB0, 0xC0, 0x10, 0x20, 0x30}}},
        {"Pal8DataOffsetZeroRowsFollowThePalette",
         Cat({Fields(2, 1, 8, 0, 2).Build(), kPal2, {1, 0, 0xEE, 0xEE}}),
         2,
         1,
         FMT_BGR888,
         {{0xA0, 0xB0, 0xC0, 0x10, 0x20, 0x30}}},
        {"Pal8DataOffsetInsideThePaletteIsIgnored",
         Cat({Fields(2, 1, 8, 58, 2).Build(), kPal2, {1, 0, 0xEE, 0xEE}}),
         2,
         1,
         FMT_BGR888,
         {{0xA0, 0xB0, 0xC0, 0x10, 0x20, 0x30}}},
        {"Pal8V4HeaderPaletteFollowsTheLongerHeader",
         Cat({WithHeader(Fields(1, 1, 8, 0, 2), 108, 0x99).Build(), kPal2, {1, 0, 0, 0}}),
         1,
         1,
         FMT_BGR888,
         {{0xA0, 0xB0, 0xC0}}},
        {"Rgb24PaletteBeforeRowsIsSkippedByTheOffset",
         Cat({Fields(1, 1, 24, 54 + 1024, 256).Build(), Fill(1024, 0x77), {1, 2, 3, 0}}),
         1,
         1,
         FMT_BGR888,
         {{1, 2, 3}}},
        {"Rgb24ColoursUsedWithoutOffsetRowsFollowTheHeader",
         Cat({Fields(1, 1, 24, 0, 5).Build(), {1, 2, 3, 0}}),
         1,
         1,
         FMT_BGR888,
         {{1, 2, 3}}},
        {"Rgb24V5HeaderWithoutCompressionIgnoresMasks",
         Cat({WithHeader(Fields(1, 1, 24, 138), 124, 0x55).Build(), {1, 2, 3, 0}}),
         1,
         1,
         FMT_BGR888,
         {{1, 2, 3}}},
        {"NegativeHeightStoresRowsTopDown",
         Cat({Fields(1, -2, 24, 54).Build(), {1, 2, 3, 0}, {4, 5, 6, 0}}),
         1,
         2,
         FMT_BGR888,
         {{1, 2, 3}, {4, 5, 6}}},
        {"Rgb32FourthBytesAllZeroIsOpaque",
         Cat({Fields(2, 2, 32, 54).Build(), {1, 2, 3, 0, 4, 5, 6, 0}, {7, 8, 9, 0, 10, 11, 12, 0}}),
         2,
         2,
         FMT_BGRA8888,
         {{7, 8, 9, 255, 10, 11, 12, 255}, {1, 2, 3, 255, 4, 5, 6, 255}}},
        {"Rgb32AnyFourthByteSetKeepsThemAllAsAlpha",
         Cat({Fields(2, 2, 32, 54).Build(), {1, 2, 3, 0, 4, 5, 6, 0}, {7, 8, 9, 0, 10, 11, 12, 0x40}}),
         2,
         2,
         FMT_BGRA8888,
         {{7, 8, 9, 0, 10, 11, 12, 0x40}, {1, 2, 3, 0, 4, 5, 6, 0}}},
        {"BitFieldsMasksAfterA40ByteHeader",
         Cat({BitFields(40, 66).Build(), {1, 2, 3, 0}}),
         1,
         1,
         FMT_BGRA8888,
         {{1, 2, 3, 255}}},
        {"BitFieldsAfterA40ByteHeaderWithoutOffsetRowsFollowTheMasks",
         Cat({BitFields(40, 0).Build(), {1, 2, 3, 0x80}}),
         1,
         1,
         FMT_BGRA8888,
         {{1, 2, 3, 0x80}}},
        {"BitFieldsV5HeaderWithAlphaMask",
         Cat({WithHeader(BitFields(124, 138, kRgbAlphaMasks), 124, 0x55).Build(), {1, 2, 3, 0x80}}),
         1,
         1,
         FMT_BGRA8888,
         {{1, 2, 3, 0x80}}},
        {"BitFieldsV3HeaderWithoutAlphaMaskStillKeepsSetFourthBytes",
         Cat({BitFields(56, 70, {0x00FF0000, 0x0000FF00, 0x000000FF, 0}).Build(), {1, 2, 3, 0x80}}),
         1,
         1,
         FMT_BGRA8888,
         {{1, 2, 3, 0x80}}},
        {"ZeroWidthGivesAnEmptyPixmapAndReadsNoRows",
         Fields(0, 3, 24, 54).Build(),
         0,
         3,
         FMT_BGR888,
         {{}, {}, {}}},
        {"ZeroHeightGivesAnEmptyPixmap", Fields(2, 0, 32, 54).Build(), 2, 0, FMT_BGRA8888, {}},
    };
}

// Adds no state of its own; it ties the case type to the tests, and each test builds its own
// loader.
class BmpDecode : public testing::TestWithParam<DecodeCase> {};

// The whole entry goes along with the pixmap, so size, format and rows are compared with the same
// case that supplied the file.
TEST_P(BmpDecode, GivesThePixelsOfTheFile) { ExpectDecoded(Load(GetParam().file), GetParam()); }

// The probe must succeed for empty images as well, giving 0 x 3 for the zero-width case, and must
// report a top-down file's height as positive: 2 for a stored -2.
TEST_P(BmpDecode, TheProbeTellsTheSizeWithoutAPixmap)
{
    TPixmapLoaderBMP loader;
    ExpectProbe(loader, GetParam().file, 1, GetParam().width, GetParam().height);
}

// Both tests above run for each entry, so one new entry adds a decode check and a probe check.
INSTANTIATE_TEST_SUITE_P(Files, BmpDecode, testing::ValuesIn(DecodeCases()), CaseName());

// ---- Files that are refused: null, nothing raised, no pixmap allocated.

// A valid 2 x 2 file of the given depth with every byte it needs; each
// refusal below changes one thing of it.
Bytes Valid(BmpFile f, Bytes afterHeader = Fill(2 * 8, 0)) { return Cat({f.Build(), afterHeader}); }

// The default 16 bytes fit two 24-bit rows, as 2 * 3 = 6 is padded to 8, and also two 32-bit rows
// of 8 bytes. An 8-bit file needs 1024 palette bytes and two rows of 4, and a 4-bit file 64 and
// the same 8, which callers pass as afterHeader.
template <class Change> Bytes Changed(Change change, int bits = 24, Bytes afterHeader = Fill(2 * 8, 0))
{
    // Offset 0 lets the rows follow whatever the change puts before them, so a case need not work
    // out an offset.
    BmpFile f = Fields(2, 2, bits, 0);
    change(f);
    return Valid(f, afterHeader);
}

// An empty reason means the bytes were not recognised as a BMP at all: a wrong signature, or an
// information header size that no known kind has. Some entries also fix the order of the checks.
// The JPEG case has 0 bits per pixel yet must be refused for its compression, while bit fields
// with 16 bits must be refused for the depth.
std::vector<RefuseCase> RefuseCases()
{
    // The inner lambda keeps its own copy of the masks, because it is called after this outer call
    // has returned and its parameter is gone.
    auto bitFields = [](std::vector<uint32_t> masks) {
        return [masks](BmpFile &f) { f.compression = 3, f.masks = masks; };
    };
    // Shared by the cases with swapped channels, ten-bit channels and an alpha mask that overlaps
    // green.
    const std::string bitFieldsReason =
        "BMP bit fields other than blue, green, red and alpha bytes are not supported";
    // Sizes in the reasons count everything needed after the headers. An offset of 200 skips 200 -
    // 54 = 146 bytes before 16 bytes of rows, which makes 162. Large sizes are rounded to the
    // nearest unit: 10000 x 10000 pixels take 300000000 bytes, or 286 MB, and 3000000 x 2000000
    // come to 16764 GB, far beyond 32-bit arithmetic.
    return {
        {"LowerCaseSignature", Changed([](BmpFile &f) { f.signature[0] = 'b', f.signature[1] = 'm'; }), ""},
        {"OS2ArraySignature", Changed([](BmpFile &f) { f.signature[1] = 'A'; }), ""},
        {"Bits16", Changed([](BmpFile &f) { f.bitCount = 16; }),
         "BMP with 16 bits per pixel is not supported"},
        {"Bits2", Changed([](BmpFile &f) { f.bitCount = 2; }), "BMP with 2 bits per pixel is not supported"},
        {"Bits0", Changed([](BmpFile &f) { f.bitCount = 0; }), "BMP with 0 bits per pixel is not supported"},
        {"Bits64", Changed([](BmpFile &f) { f.bitCount = 64; }),
         "BMP with 64 bits per pixel is not supported"},
        {"OS2CoreHeader12", Changed([](BmpFile &f) { f.headerSize = 12; }),
         "BMP with a 12-byte OS/2 information header is not supported"},
        {"OS2Header64", Changed([](BmpFile &f) { f.headerSize = 64; }),
         "BMP with a 64-byte OS/2 information header is not supported"},
        {"HeaderSize66", Changed([](BmpFile &f) { f.headerSize = 66; }), ""},
        {"NegativeWidth", Changed([](BmpFile &f) { f.width = -2; }), "BMP width -2 is not valid"},
        {"HeightIntMin", Changed([](BmpFile &f) { f.height = INT_MIN; }),
         "BMP height -2147483648 is not valid"},
        {"Rle8", Changed([](BmpFile &f) { f.compression = 1; }, 8, Fill(1024 + 8, 0)),
         "BMP compression 1 (RLE8) is not supported"},
        {"Rle4", Changed([](BmpFile &f) { f.compression = 2; }, 4, Fill(64 + 8, 0)),
         "BMP compression 2 (RLE4) is not supported"},
        {"Jpeg", Changed([](BmpFile &f) { f.compression = 4, f.bitCount = 0; }),
         "BMP compression 4 (JPEG) is not supported"},
        {"Png", Changed([](BmpFile &f) { f.compression = 5; }), "BMP compression 5 (PNG) is not supported"},
        {"AlphaBitFields", Changed([](BmpFile &f) { f.compression = 6; }, 32, Fill(16 + 16, 0)),
         "BMP compression 6 (alpha bit fields) is not supported"},
        {"UnknownCompression", Changed([](BmpFile &f) { f.compression = 77; }),
         "BMP compression 77 is not supported"},
        {"BitFieldsOn24Bits", Changed(bitFields(kRgbMasks), 24),
         "BMP bit fields with 24 bits per pixel are not supported"},
        {"BitFieldsOn16Bits", Changed(bitFields({0xF800, 0x07E0, 0x001F}), 16),
         "BMP with 16 bits per pixel is not supported"},
        {"BitFieldsRedAndBlueSwapped", Changed(bitFields({0xFF, 0xFF00, 0xFF0000}), 32), bitFieldsReason},
        {"BitFieldsTenBitChannels", Changed(bitFields({0x3FF00000, 0x000FFC00, 0x3FF}), 32), bitFieldsReason},
        {"BitFieldsOddAlphaMask", Valid([] {
             // Built directly and not through Changed(), since the fourth mask needs the 56-byte
             // header.
             BmpFile f = BitFields(56, 0, {0x00FF0000, 0x0000FF00, 0x000000FF, 0x0000FF00});
             // BitFields() makes a 1 x 1 image; 2 x 2 matches the 16 bytes Valid() appends, so the
             // mask stays the one thing wrong.
             f.width = f.height = 2;
             return f;
         }()),
         bitFieldsReason},
        {"NegativeColoursUsed", Changed([](BmpFile &f) { f.coloursUsed = -1; }, 8, Fill(1024 + 8, 0)),
         "BMP colour count -1 is not valid"},
        // Counts are 64-bit: what refuses this is the file, not the arithmetic.
        {"HugeImageInATinyStream", Changed([](BmpFile &f) { f.width = 3000000, f.height = 2000000; }),
         "BMP needs 16764 GB of pixel data but the file holds 16 bytes"},
        {"PixmapFitsButTheStreamDoesNot", Changed([](BmpFile &f) { f.width = 10000, f.height = 10000; }),
         "BMP needs 286 MB of pixel data but the file holds 16 bytes"},
        {"CutToAQuarter", Changed([](BmpFile &f) { f.width = 2048, f.height = 2048; }, 24, Fill(3 << 20, 0)),
         "BMP needs 12 MB of pixel data but the file holds 3 MB"},
        {"PaletteFarLongerThanTheFile",
         Changed([](BmpFile &f) { f.coloursUsed = 305402420, f.dataOffset = 1062; }, 8, Fill(1024 + 8, 0)),
         "BMP needs 1165 MB of pixel data but the file holds 1032 bytes"},
        {"PaletteCutShort", Changed([](BmpFile &f) { f.coloursUsed = 256; }, 8, Fill(1000, 0)),
         "BMP needs 1032 bytes of pixel data but the file holds 1000 bytes"},
        {"RowsOneByteShort", Changed([](BmpFile &) {}, 24, Fill(2 * 8 - 1, 0)),
         "BMP needs 16 bytes of pixel data but the file holds 15 bytes"},
        {"DataOffsetPastTheEnd", Changed([](BmpFile &f) { f.dataOffset = 200; }),
         "BMP needs 162 bytes of pixel data but the file holds 16 bytes"},
        {"DataOffsetNegativeAsSigned", Changed([](BmpFile &f) { f.dataOffset = 0xFFFFFFF0; }),
         "BMP pixel data offset 4294967280 is too large"},
    };
}

class BmpRefuse : public testing::TestWithParam<RefuseCase> {};

TEST_P(BmpRefuse, ReturnsNullBeforeAllocating)
{
    // GetParam() is a static member in googletest, so the lambda can call it without capturing the
    // test object.
    ExpectRefusedBeforeAllocating([] { return Load(GetParam().file); });
}

TEST_P(BmpRefuse, RecordsWhyOnlyWhenTheFileIsABmp)
{
    // The comparison also runs for cases with an empty reason, so a reader that records something
    // about a file of another format fails here.
    EXPECT_EQ(RefusalReason([] { return Load(GetParam().file); }), GetParam().reason);
}

// The table includes files whose header is fine but whose data is too short, such as
// RowsOneByteShort. The probe must turn those down too, so the length check has to happen before
// the point where the probe stops.
TEST_P(BmpRefuse, TheProbeTellsNoSize)
{
    TPixmapLoaderBMP loader;
    ExpectProbe(loader, GetParam().file, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, BmpRefuse, testing::ValuesIn(RefuseCases()), CaseName());

// Guards the table above: if a base file were refused by itself, a case could pass without its
// change having any effect. Being a plain TEST, it runs as BmpRefuse, while the parameterised ones
// run as Files/BmpRefuse, which matters for test filters.
TEST(BmpRefuse, TheUnchangedBaseOfTheRefusalsLoads)
{
    EXPECT_NE(Load(Changed([](BmpFile &) {})), nullptr);
    // 256 palette entries of four bytes, then two rows of two index bytes padded to four.
    EXPECT_NE(Load(Changed([](BmpFile &) {}, 8, Fill(1024 + 8, 0))), nullptr);
    EXPECT_NE(Load(Changed([](BmpFile &f) { f.compression = 3, f.masks = kRgbMasks; }, 32)), nullptr);
}

// ---- Running out of data.

TEST(BmpShortData, HeaderCutShortRaisesTheReadException)
{
    // The file header takes 14 bytes and the header size field the next four, so 18 is the first
    // length at which the format is known. The lengths 17 and 18 test both sides of that limit.
    const Bytes header = Fields(2, 2, 24, 54).Build();
    // Once the header size has been read, the file is known to be a BMP.
    for (size_t size : {size_t{0}, size_t{1}, size_t{17}, size_t{18}, size_t{20}, size_t{53}}) {
        Bytes cut(header.begin(), header.begin() + size);
        // A short header raises an exception, unlike short rows in a stream of known size, which
        // give null before anything is read from them.
        EXPECT_THROW(Load(cut), TStreamReadException) << size << " bytes";
        EXPECT_EQ(RefusalReason([&] { return Load(cut); }), size >= 18 ? "BMP data ends early" : "")
            << size << " bytes";
    }
}

// The counterpart of RowsOneByteShort. Without a size the missing byte can't be noticed
// beforehand, so the load gets as far as the rows and then raises the exception.
TEST(BmpShortData, StreamWithoutSizeRunsOutInTheRows)
{
    TPixmapLoaderBMP loader;
    const Bytes file = Cat({Fields(2, 2, 24, 54).Build(), Fill(2 * 8 - 1, 0)});
    EXPECT_THROW(loader.LoadPixmap(std::make_shared<TUnsizedStream>(file)), TStreamReadException);
    // A new stream is made for the second load, because the first one has been read to its end.
    EXPECT_EQ(RefusalReason([&] { return loader.LoadPixmap(std::make_shared<TUnsizedStream>(file)); }),
              "BMP data ends early");
}

// With no stream size to compare against, the limit on the pixmap's own bytes is what stops this
// image of 18000000000000 bytes. The stream holds just the header, so null instead of an exception
// shows that no row was read.
TEST(BmpShortData, StreamWithoutSizeStillRefusesAPixmapBeyondTheByteLimit)
{
    TPixmapLoaderBMP loader;
    const long long before = PixmapBlocksAllocated();
    auto stream = std::make_shared<TUnsizedStream>(Fields(3000000, 2000000, 24, 54).Build());
    EXPECT_EQ(loader.LoadPixmap(stream), nullptr);
    EXPECT_EQ(PixmapBlocksAllocated(), before);
}

TEST(BmpStream, ReadsFromTheCurrentPositionAndNothingAfterTheLastRow)
{
    // Five bytes of junk come first, so the row starts at 5 + 54 = 59, and one byte follows it
    // that the loader must leave unread.
    Bytes file = Cat({Fill(5, 0x42), Fields(1, 1, 24, 54).Build(), {1, 2, 3, 0}, {0x99}});
    auto stream = TMemoryStream::Create(file);
    stream->Seek(5);
    TPixmapLoaderBMP loader;
    PPixmap p = loader.LoadPixmap(stream);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(PixmapRows(p), (Rows{{1, 2, 3}}));
    // The file has 5 + 54 + 4 + 1 = 64 bytes and the position must be 63: the row's padding byte
    // is consumed, the trailing 0x99 is not.
    EXPECT_EQ(stream->Pos(), static_cast<int>(file.size()) - 1);
}

TEST(BmpCodec, InitRegistersOneLoaderThatTheChainUses)
{
    // The second call must not add another loader. The chain is global and may hold loaders of
    // other formats, so the loop counts by type instead of checking the length.
    InitBMPCodec();
    InitBMPCodec();
    int bmpLoaders = 0;
    for (PPixmapLoader l = PixmapLoaderChainHead(); l; l = l->_succ)
        bmpLoaders += std::dynamic_pointer_cast<TPixmapLoaderBMP>(l) != nullptr;
    EXPECT_EQ(bmpLoaders, 1);

    // Goes through the free function instead of a loader object, which shows that the registered
    // loader is reached from the chain.
    PPixmap p = LoadPixmap(TSource(TMemoryStream::Create(Cat({Fields(1, 1, 24, 54).Build(), {1, 2, 3, 0}}))));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(PixmapRows(p), (Rows{{1, 2, 3}}));
}

} // namespace
