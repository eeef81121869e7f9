#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "codecs/BmpReader.h"
#include "ReaderTestSupport.h"
#include "stream/MemoryStream.h"

namespace {

void PutLe(Bytes &out, uint32_t value, int count)
{
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

Bytes Le32(uint32_t value)
{
    Bytes out;
    PutLe(out, value, 4);
    return out;
}

// The fields of the 54-byte file and information header that the reader looks at.
struct BmpFields {
    char signature[2] = {'B', 'M'};
    uint32_t dataOffset = 54;
    int32_t infoSize = 40;
    int32_t width = 2;
    int32_t height = 2;
    uint16_t bits = 24;
    int32_t compression = 0;
    int32_t coloursUsed = 0;
};

Bytes Header(const BmpFields &f)
{
    Bytes out = {static_cast<uint8_t>(f.signature[0]), static_cast<uint8_t>(f.signature[1])};
    PutLe(out, 0xDEADBEEF, 4); // file size: never trusted
    PutLe(out, 0, 4);
    PutLe(out, f.dataOffset, 4);
    PutLe(out, static_cast<uint32_t>(f.infoSize), 4);
    PutLe(out, static_cast<uint32_t>(f.width), 4);
    PutLe(out, static_cast<uint32_t>(f.height), 4);
    PutLe(out, 1, 2); // planes
    PutLe(out, f.bits, 2);
    PutLe(out, static_cast<uint32_t>(f.compression), 4);
    PutLe(out, 0, 4);  // image size
    PutLe(out, 2835, 4);
    PutLe(out, 2835, 4);
    PutLe(out, static_cast<uint32_t>(f.coloursUsed), 4);
    PutLe(out, 0, 4); // important colours
    return out;
}

PPixmap Load(const Bytes &file)
{
    TPixmapLoaderBMP loader;
    return loader.LoadPixmap(TMemoryStream::Create(file));
}

// Two entries of a colour table: blue, green, red, unused.
const Bytes kPal2 = {0x10, 0x20, 0x30, 0x00, 0xA0, 0xB0, 0xC0, 0x00};

BmpFields Fields(int width, int height, int bits, uint32_t dataOffset, int coloursUsed = 0)
{
    BmpFields f;
    f.width = width;
    f.height = height;
    f.bits = static_cast<uint16_t>(bits);
    f.dataOffset = dataOffset;
    f.coloursUsed = coloursUsed;
    return f;
}

// ---- Files that decode.

Bytes Pal300()
{
    Bytes pal;
    for (int i = 0; i < 300; ++i) {
        Bytes entry = i < 256 ? Bytes{uint8_t(i), 0x01, 0x02, 0x00} : Bytes{0xEE, 0xEE, 0xEE, 0x00};
        pal.insert(pal.end(), entry.begin(), entry.end());
    }
    return pal;
}

Bytes Pal16()
{
    Bytes pal;
    for (int i = 0; i < 16; ++i)
        pal.insert(pal.end(), {uint8_t(0x10 * i), uint8_t(0x10 * i + 1), uint8_t(0x10 * i + 2), 0xFF});
    return pal;
}

BmpFields BitFields(int infoSize, uint32_t dataOffset)
{
    BmpFields f = Fields(1, 1, 32, dataOffset);
    f.infoSize = infoSize;
    f.compression = 3;
    return f;
}

BmpFields WithInfoSize(BmpFields f, int infoSize)
{
    f.infoSize = infoSize;
    return f;
}

std::vector<DecodeCase> DecodeCases()
{
    const Bytes masks = Cat({Le32(0x00FF0000), Le32(0x0000FF00), Le32(0x000000FF)});
    return {
        {"Rgb24Width1PadsRowsToFourBytes",
         Cat({Header(Fields(1, 2, 24, 54)), {1, 2, 3, 0xEE}, {4, 5, 6, 0xEE}}),
         1, 2, FMT_BGR888, {{4, 5, 6}, {1, 2, 3}}},
        {"Rgb24Width3PadsRowsToTwelveBytes",
         Cat({Header(Fields(3, 2, 24, 54)), {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE, 0xEE},
              {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0xEE, 0xEE, 0xEE}}),
         3, 2, FMT_BGR888,
         {{0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19}, {1, 2, 3, 4, 5, 6, 7, 8, 9}}},
        {"Pal1Width9TakesBitsMostSignificantFirst",
         Cat({Header(Fields(9, 2, 1, 62)), kPal2, {0x00, 0x00, 0xFF, 0xFF}, {0xA0, 0x80, 0xFF, 0xFF}}),
         9, 2, FMT_BGR888,
         {{0xA0, 0xB0, 0xC0, 0x10, 0x20, 0x30, 0xA0, 0xB0, 0xC0, 0x10, 0x20, 0x30, 0x10, 0x20, 0x30,
           0x10, 0x20, 0x30, 0x10, 0x20, 0x30, 0x10, 0x20, 0x30, 0xA0, 0xB0, 0xC0},
          {0x10, 0x20, 0x30, 0x10, 0x20, 0x30, 0x10, 0x20, 0x30, 0x10, 0x20, 0x30, 0x10, 0x20, 0x30,
           0x10, 0x20, 0x30, 0x10, 0x20, 0x30, 0x10, 0x20, 0x30, 0x10, 0x20, 0x30}}},
        {"Pal1WithOneColourLeavesTheSecondBlackAndReadsRowsAtTheOffset",
         Cat({Header(Fields(2, 1, 1, 58, 1)), {0x11, 0x22, 0x33, 0x00}, {0x40, 0, 0, 0}}),
         2, 1, FMT_BGR888, {{0x11, 0x22, 0x33, 0, 0, 0}}},
        {"Pal4Width3TakesHighNibbleFirst",
         Cat({Header(Fields(3, 1, 4, 54 + 64)), Pal16(), {0x3A, 0x7F, 0xEE, 0xEE}}),
         3, 1, FMT_BGR888, {{0x30, 0x31, 0x32, 0xA0, 0xA1, 0xA2, 0x70, 0x71, 0x72}}},
        {"Pal4IndexPastColoursUsedIsBlack",
         Cat({Header(Fields(3, 1, 4, 62, 2)), {1, 2, 3, 0, 4, 5, 6, 0}, {0x15, 0x00, 0, 0}}),
         3, 1, FMT_BGR888, {{4, 5, 6, 0, 0, 0, 1, 2, 3}}},
        {"Pal8Width3PadsRows",
         Cat({Header(Fields(3, 2, 8, 66, 3)), {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0}, {0, 0, 0, 0xEE},
              {2, 0, 1, 0xEE}}),
         3, 2, FMT_BGR888, {{7, 8, 9, 1, 2, 3, 4, 5, 6}, {1, 2, 3, 1, 2, 3, 1, 2, 3}}},
        {"Pal8ColoursUsed300ReadsTheTableAndSkipsTheRest",
         Cat({Header(Fields(2, 1, 8, 54 + 1200, 300)), Pal300(), {255, 1, 0xEE, 0xEE}}),
         2, 1, FMT_BGR888, {{255, 1, 2, 1, 1, 2}}},
        {"Pal8ColoursUsed300WithoutOffsetRowsFollowThePalette",
         Cat({Header(Fields(2, 1, 8, 0, 300)), Pal300(), {255, 1, 0xEE, 0xEE}}),
         2, 1, FMT_BGR888, {{255, 1, 2, 1, 1, 2}}},
        {"Pal8DataOffsetGapIsSkipped",
         Cat({Header(Fields(2, 1, 8, 62 + 6, 2)), kPal2, Fill(6, 0x00), {1, 0, 0xEE, 0xEE}}),
         2, 1, FMT_BGR888, {{0xA0, 0xB0, 0xC0, 0x10, 0x20, 0x30}}},
        {"Pal8DataOffsetZeroRowsFollowThePalette",
         Cat({Header(Fields(2, 1, 8, 0, 2)), kPal2, {1, 0, 0xEE, 0xEE}}),
         2, 1, FMT_BGR888, {{0xA0, 0xB0, 0xC0, 0x10, 0x20, 0x30}}},
        {"Pal8DataOffsetInsideThePaletteIsIgnored",
         Cat({Header(Fields(2, 1, 8, 58, 2)), kPal2, {1, 0, 0xEE, 0xEE}}),
         2, 1, FMT_BGR888, {{0xA0, 0xB0, 0xC0, 0x10, 0x20, 0x30}}},
        {"Pal8V4HeaderPaletteFollowsTheLongerHeader",
         Cat({Header(WithInfoSize(Fields(1, 1, 8, 0, 2), 108)), Fill(68, 0x99), kPal2, {1, 0, 0, 0}}),
         1, 1, FMT_BGR888, {{0xA0, 0xB0, 0xC0}}},
        {"Rgb24PaletteBeforeRowsIsSkippedByTheOffset",
         Cat({Header(Fields(1, 1, 24, 54 + 1024, 256)), Fill(1024, 0x77), {1, 2, 3, 0}}),
         1, 1, FMT_BGR888, {{1, 2, 3}}},
        {"Rgb24ColoursUsedWithoutOffsetRowsFollowTheHeader",
         Cat({Header(Fields(1, 1, 24, 0, 5)), {1, 2, 3, 0}}),
         1, 1, FMT_BGR888, {{1, 2, 3}}},
        {"Rgb24V5HeaderWithoutCompressionIgnoresMasks",
         Cat({Header(WithInfoSize(Fields(1, 1, 24, 138), 124)), Fill(84, 0x55), {1, 2, 3, 0}}),
         1, 1, FMT_BGR888, {{1, 2, 3}}},
        {"NegativeHeightStoresRowsTopDown",
         Cat({Header(Fields(1, -2, 24, 54)), {1, 2, 3, 0}, {4, 5, 6, 0}}),
         1, 2, FMT_BGR888, {{1, 2, 3}, {4, 5, 6}}},
        {"Rgb32FourthBytesAllZeroIsOpaque",
         Cat({Header(Fields(2, 2, 32, 54)), {1, 2, 3, 0, 4, 5, 6, 0}, {7, 8, 9, 0, 10, 11, 12, 0}}),
         2, 2, FMT_BGRA8888, {{7, 8, 9, 255, 10, 11, 12, 255}, {1, 2, 3, 255, 4, 5, 6, 255}}},
        {"Rgb32AnyFourthByteSetKeepsThemAllAsAlpha",
         Cat({Header(Fields(2, 2, 32, 54)), {1, 2, 3, 0, 4, 5, 6, 0}, {7, 8, 9, 0, 10, 11, 12, 0x40}}),
         2, 2, FMT_BGRA8888, {{7, 8, 9, 0, 10, 11, 12, 0x40}, {1, 2, 3, 0, 4, 5, 6, 0}}},
        {"BitFieldsMasksAfterA40ByteHeader",
         Cat({Header(BitFields(40, 66)), masks, {1, 2, 3, 0}}),
         1, 1, FMT_BGRA8888, {{1, 2, 3, 255}}},
        {"BitFieldsAfterA40ByteHeaderWithoutOffsetRowsFollowTheMasks",
         Cat({Header(BitFields(40, 0)), masks, {1, 2, 3, 0x80}}),
         1, 1, FMT_BGRA8888, {{1, 2, 3, 0x80}}},
        {"BitFieldsV5HeaderWithAlphaMask",
         Cat({Header(BitFields(124, 138)), masks, Le32(0xFF000000), Fill(68, 0x55), {1, 2, 3, 0x80}}),
         1, 1, FMT_BGRA8888, {{1, 2, 3, 0x80}}},
        {"BitFieldsV3HeaderWithoutAlphaMaskStillKeepsSetFourthBytes",
         Cat({Header(BitFields(56, 70)), masks, Le32(0), {1, 2, 3, 0x80}}),
         1, 1, FMT_BGRA8888, {{1, 2, 3, 0x80}}},
        {"ZeroWidthGivesAnEmptyPixmapAndReadsNoRows",
         Header(Fields(0, 3, 24, 54)), 0, 3, FMT_BGR888, {{}, {}, {}}},
        {"ZeroHeightGivesAnEmptyPixmap", Header(Fields(2, 0, 32, 54)), 2, 0, FMT_BGRA8888, {}},
    };
}

class BmpDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(BmpDecode, GivesThePixelsOfTheFile)
{
    ExpectDecoded(Load(GetParam().file), GetParam());
}

TEST_P(BmpDecode, TheProbeTellsTheSizeWithoutAPixmap)
{
    TPixmapLoaderBMP loader;
    ExpectProbe(loader, GetParam().file, 1, GetParam().width, GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(Files, BmpDecode, testing::ValuesIn(DecodeCases()),
                         CaseName());

// ---- Files that are refused: null, nothing raised, no pixmap allocated.

// A valid 2 x 2 file of the given depth with every byte it needs; each
// refusal below changes one thing of it.
Bytes Valid(BmpFields f, Bytes afterHeader = Fill(2 * 8, 0))
{
    return Cat({Header(f), afterHeader});
}

template <class Change> Bytes Changed(Change change, int bits = 24, Bytes afterHeader = Fill(2 * 8, 0))
{
    BmpFields f = Fields(2, 2, bits, 0);
    change(f);
    return Valid(f, afterHeader);
}

std::vector<RefuseCase> RefuseCases()
{
    const Bytes masks = Cat({Le32(0x00FF0000), Le32(0x0000FF00), Le32(0x000000FF)});
    auto bitFields = [](uint32_t r, uint32_t g, uint32_t b) {
        return Cat({Le32(r), Le32(g), Le32(b), Fill(16, 0)});
    };
    auto compression3 = [](BmpFields &f) { f.compression = 3; };
    const std::string bitFieldsReason =
        "BMP bit fields other than blue, green, red and alpha bytes are not supported";
    return {
        {"LowerCaseSignature", Changed([](BmpFields &f) { f.signature[0] = 'b', f.signature[1] = 'm'; }), ""},
        {"OS2ArraySignature", Changed([](BmpFields &f) { f.signature[1] = 'A'; }), ""},
        {"Bits16", Changed([](BmpFields &f) { f.bits = 16; }), "BMP with 16 bits per pixel is not supported"},
        {"Bits2", Changed([](BmpFields &f) { f.bits = 2; }), "BMP with 2 bits per pixel is not supported"},
        {"Bits0", Changed([](BmpFields &f) { f.bits = 0; }), "BMP with 0 bits per pixel is not supported"},
        {"Bits64", Changed([](BmpFields &f) { f.bits = 64; }), "BMP with 64 bits per pixel is not supported"},
        {"OS2CoreHeader12", Changed([](BmpFields &f) { f.infoSize = 12; }),
         "BMP with a 12-byte OS/2 information header is not supported"},
        {"OS2Header64", Changed([](BmpFields &f) { f.infoSize = 64; }),
         "BMP with a 64-byte OS/2 information header is not supported"},
        {"HeaderSize66", Changed([](BmpFields &f) { f.infoSize = 66; }), ""},
        {"NegativeWidth", Changed([](BmpFields &f) { f.width = -2; }), "BMP width -2 is not valid"},
        {"HeightIntMin", Changed([](BmpFields &f) { f.height = INT_MIN; }),
         "BMP height -2147483648 is not valid"},
        {"Rle8", Changed([](BmpFields &f) { f.compression = 1; }, 8, Fill(1024 + 8, 0)),
         "BMP compression 1 (RLE8) is not supported"},
        {"Rle4", Changed([](BmpFields &f) { f.compression = 2; }, 4, Fill(64 + 8, 0)),
         "BMP compression 2 (RLE4) is not supported"},
        {"Jpeg", Changed([](BmpFields &f) { f.compression = 4, f.bits = 0; }),
         "BMP compression 4 (JPEG) is not supported"},
        {"Png", Changed([](BmpFields &f) { f.compression = 5; }), "BMP compression 5 (PNG) is not supported"},
        {"AlphaBitFields", Changed([](BmpFields &f) { f.compression = 6; }, 32, Fill(16 + 16, 0)),
         "BMP compression 6 (alpha bit fields) is not supported"},
        {"UnknownCompression", Changed([](BmpFields &f) { f.compression = 77; }),
         "BMP compression 77 is not supported"},
        {"BitFieldsOn24Bits", Changed(compression3, 24, Cat({masks, Fill(16, 0)})),
         "BMP bit fields with 24 bits per pixel are not supported"},
        {"BitFieldsOn16Bits", Changed(compression3, 16, bitFields(0xF800, 0x07E0, 0x001F)),
         "BMP with 16 bits per pixel is not supported"},
        {"BitFieldsRedAndBlueSwapped", Changed(compression3, 32, bitFields(0xFF, 0xFF00, 0xFF0000)),
         bitFieldsReason},
        {"BitFieldsTenBitChannels", Changed(compression3, 32, bitFields(0x3FF00000, 0x000FFC00, 0x3FF)),
         bitFieldsReason},
        {"BitFieldsOddAlphaMask",
         Valid([] {
             BmpFields f = BitFields(56, 0);
             f.width = f.height = 2;
             return f;
         }(), Cat({masks, Le32(0x0000FF00), Fill(16, 0)})),
         bitFieldsReason},
        {"NegativeColoursUsed", Changed([](BmpFields &f) { f.coloursUsed = -1; }, 8, Fill(1024 + 8, 0)),
         "BMP colour count -1 is not valid"},
        // Counts are 64-bit: what refuses this is the file, not the arithmetic.
        {"HugeImageInATinyStream", Changed([](BmpFields &f) { f.width = 3000000, f.height = 2000000; }),
         "BMP needs 16764 GB of pixel data but the file holds 16 bytes"},
        {"PixmapFitsButTheStreamDoesNot", Changed([](BmpFields &f) { f.width = 10000, f.height = 10000; }),
         "BMP needs 286 MB of pixel data but the file holds 16 bytes"},
        {"CutToAQuarter",
         Changed([](BmpFields &f) { f.width = 2048, f.height = 2048; }, 24, Fill(3 << 20, 0)),
         "BMP needs 12 MB of pixel data but the file holds 3 MB"},
        {"PaletteFarLongerThanTheFile",
         Changed([](BmpFields &f) { f.coloursUsed = 305402420, f.dataOffset = 1062; }, 8, Fill(1024 + 8, 0)),
         "BMP needs 1165 MB of pixel data but the file holds 1032 bytes"},
        {"PaletteCutShort", Changed([](BmpFields &f) { f.coloursUsed = 256; }, 8, Fill(1000, 0)),
         "BMP needs 1032 bytes of pixel data but the file holds 1000 bytes"},
        {"RowsOneByteShort", Changed([](BmpFields &) {}, 24, Fill(2 * 8 - 1, 0)),
         "BMP needs 16 bytes of pixel data but the file holds 15 bytes"},
        {"DataOffsetPastTheEnd", Changed([](BmpFields &f) { f.dataOffset = 200; }),
         "BMP needs 162 bytes of pixel data but the file holds 16 bytes"},
        {"DataOffsetNegativeAsSigned", Changed([](BmpFields &f) { f.dataOffset = 0xFFFFFFF0; }),
         "BMP pixel data offset 4294967280 is too large"},
    };
}

class BmpRefuse : public testing::TestWithParam<RefuseCase> {};

TEST_P(BmpRefuse, ReturnsNullBeforeAllocating)
{
    ExpectRefusedBeforeAllocating([this] { return Load(GetParam().file); });
}

TEST_P(BmpRefuse, RecordsWhyOnlyWhenTheFileIsABmp)
{
    EXPECT_EQ(RefusalReason([this] { return Load(GetParam().file); }), GetParam().reason);
}

TEST_P(BmpRefuse, TheProbeTellsNoSize)
{
    TPixmapLoaderBMP loader;
    ExpectProbe(loader, GetParam().file, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, BmpRefuse, testing::ValuesIn(RefuseCases()),
                         CaseName());

TEST(BmpRefuse, TheUnchangedBaseOfTheRefusalsLoads)
{
    EXPECT_NE(Load(Changed([](BmpFields &) {})), nullptr);
    EXPECT_NE(Load(Changed([](BmpFields &) {}, 8, Fill(1024 + 8, 0))), nullptr);
    const Bytes masks = Cat({Le32(0x00FF0000), Le32(0x0000FF00), Le32(0x000000FF)});
    EXPECT_NE(Load(Changed([](BmpFields &f) { f.compression = 3; }, 32, Cat({masks, Fill(16, 0)}))), nullptr);
}

// ---- Running out of data.

TEST(BmpShortData, HeaderCutShortRaisesTheReadException)
{
    const Bytes header = Header(Fields(2, 2, 24, 54));
    // Once the header size has been read, the file is known to be a BMP.
    for (size_t size : {size_t{0}, size_t{1}, size_t{17}, size_t{18}, size_t{20}, size_t{53}}) {
        Bytes cut(header.begin(), header.begin() + size);
        EXPECT_THROW(Load(cut), TStreamReadException) << size << " bytes";
        EXPECT_EQ(RefusalReason([&] { return Load(cut); }), size >= 18 ? "BMP data ends early" : "")
            << size << " bytes";
    }
}

TEST(BmpShortData, StreamWithoutSizeRunsOutInTheRows)
{
    TPixmapLoaderBMP loader;
    const Bytes file = Cat({Header(Fields(2, 2, 24, 54)), Fill(2 * 8 - 1, 0)});
    EXPECT_THROW(loader.LoadPixmap(std::make_shared<TUnsizedStream>(file)), TStreamReadException);
    EXPECT_EQ(RefusalReason([&] { return loader.LoadPixmap(std::make_shared<TUnsizedStream>(file)); }),
              "BMP data ends early");
}

TEST(BmpShortData, StreamWithoutSizeStillRefusesAPixmapBeyondTheByteLimit)
{
    TPixmapLoaderBMP loader;
    const long long before = PixmapBlocksAllocated();
    auto stream = std::make_shared<TUnsizedStream>(Header(Fields(3000000, 2000000, 24, 54)));
    EXPECT_EQ(loader.LoadPixmap(stream), nullptr);
    EXPECT_EQ(PixmapBlocksAllocated(), before);
}

TEST(BmpStream, ReadsFromTheCurrentPositionAndNothingAfterTheLastRow)
{
    Bytes file = Cat({Fill(5, 0x42), Header(Fields(1, 1, 24, 54)), {1, 2, 3, 0}, {0x99}});
    auto stream = TMemoryStream::Create(file);
    stream->Seek(5);
    TPixmapLoaderBMP loader;
    PPixmap p = loader.LoadPixmap(stream);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(PixmapRows(p), (Rows{{1, 2, 3}}));
    EXPECT_EQ(stream->Pos(), static_cast<int>(file.size()) - 1);
}

TEST(BmpCodec, InitRegistersOneLoaderThatTheChainUses)
{
    InitBMPCodec();
    InitBMPCodec();
    int bmpLoaders = 0;
    for (PPixmapLoader l = PixmapLoaderChainHead(); l; l = l->_succ)
        bmpLoaders += std::dynamic_pointer_cast<TPixmapLoaderBMP>(l) != nullptr;
    EXPECT_EQ(bmpLoaders, 1);

    PPixmap p = LoadPixmap(TSource(TMemoryStream::Create(Cat({Header(Fields(1, 1, 24, 54)), {1, 2, 3, 0}}))));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(PixmapRows(p), (Rows{{1, 2, 3}}));
}

} // namespace
