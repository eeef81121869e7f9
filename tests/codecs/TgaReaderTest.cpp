// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "codecs/TgaReader.h"
#include "stream/MemoryStream.h"
#include "tests/fixtures/ImageFiles.h"

using namespace cubestrip;

namespace {

using imagefiles::TgaFile;
using imagefiles::TgaOrigin;

// The header alone (the image data follows in each case). The colour-map
// fields hold junk: never looked at unless there is a colour map.
TgaFile Fields(int width, int height, int psize, int imgtype = 2, TgaOrigin origin = TgaOrigin::BottomLeft,
               int alphaBits = 0)
{
    // The image origin of 7, 9 is not zero on purpose: the expected pixels of the decode cases
    // start at column and row 0 all the same, so these fields must not shift the picture.
    TgaFile f;
    f.imageType = static_cast<uint8_t>(imgtype);
    f.colourMapFirst = 0x2211;
    f.colourMapLength = 0x4433;
    f.colourMapEntryBits = 0x55;
    f.xOrigin = 7;
    f.yOrigin = 9;
    f.width = static_cast<uint16_t>(width);
    f.height = static_cast<uint16_t>(height);
    f.pixelBits = static_cast<uint8_t>(psize);
    f.origin = origin;
    f.alphaBits = static_cast<uint8_t>(alphaBits);
    return f;
}

// A 15- or 16-bit pixel as stored: little-endian.
Bytes Px16(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }

// This calls the TGA loader directly with a fresh object, not through the loader chain, so a null
// result or an exception comes from this reader alone. The memory stream knows its size, which the
// checks of data length depend on.
PPixmap Load(const Bytes &file)
{
    TPixmapLoaderTGA loader;
    return loader.LoadPixmap(TMemoryStream::Create(file));
}

// Four 24-bit pixels as stored (blue, green, red), and as RGB888.
const Bytes A = {0x01, 0x02, 0x03}, B = {0x04, 0x05, 0x06}, C = {0x07, 0x08, 0x09}, D = {0x0A, 0x0B, 0x0C};
// The same pixels with the byte order reversed, since the pixmap holds red first. All twelve
// stored bytes differ, so a swapped channel or a misplaced pixel shows up in the comparison.
const Bytes rgbA = {0x03, 0x02, 0x01}, rgbB = {0x06, 0x05, 0x04}, rgbC = {0x09, 0x08, 0x07},
            rgbD = {0x0C, 0x0B, 0x0A};

// ---- Files that decode.

std::vector<DecodeCase> DecodeCases()
{
    // Five-bit channels are shifted left by 3: 0x7C00 | 0x0020 | 0x0003 holds 31, 1 and 3 and
    // gives 248, 8, 24. In 16-bit pixels a set top bit means alpha 0, unless that would leave the
    // whole image transparent; then it becomes opaque. A run-length packet byte holds the count
    // less one in its low seven bits, and its top bit marks a run: 0x83 repeats one pixel four
    // times, 0x03 is followed by four pixels. With 0x84 on width 3, five pixels fill the bottom
    // row and two of the row above.
    return {
        {"Rgb15DropsBitFifteenAndShiftsChannels",
         Cat({Fields(3, 1, 15).Build(), Px16(0x7FFF), Px16(0x8000), Px16(0x7C00 | 0x0020 | 0x0003)}),
         3,
         1,
         FMT_RGB888,
         {{248, 248, 248, 0, 0, 0, 248, 8, 24}}},
        {"Rgb16BitFifteenSetGivesAlphaZero",
         Cat({Fields(4, 1, 16).Build(), Px16(0x7FFF), Px16(0x8000), Px16(0x0000), Px16(0xFFFF)}),
         4,
         1,
         FMT_RGBA8888,
         {{248, 248, 248, 255, 0, 0, 0, 0, 0, 0, 0, 255, 248, 248, 248, 0}}},
        {"Rgb16AlphaZeroEverywhereIsOpaque",
         Cat({Fields(2, 1, 16).Build(), Px16(0x8000), Px16(0xFFFF)}),
         2,
         1,
         FMT_RGBA8888,
         {{0, 0, 0, 255, 248, 248, 248, 255}}},
        {"Rgb24BottomRowFirst",
         Cat({Fields(2, 2, 24).Build(), A, B, C, D}),
         2,
         2,
         FMT_RGB888,
         {Cat({rgbC, rgbD}), Cat({rgbA, rgbB})}},
        {"Rgb24OriginTopLeft",
         Cat({Fields(2, 2, 24, 2, TgaOrigin::TopLeft).Build(), A, B, C, D}),
         2,
         2,
         FMT_RGB888,
         {Cat({rgbA, rgbB}), Cat({rgbC, rgbD})}},
        {"Rgb24OriginBottomRight",
         Cat({Fields(2, 2, 24, 2, TgaOrigin::BottomRight).Build(), A, B, C, D}),
         2,
         2,
         FMT_RGB888,
         {Cat({rgbD, rgbC}), Cat({rgbB, rgbA})}},
        {"Rgb24OriginTopRight",
         Cat({Fields(2, 2, 24, 2, TgaOrigin::TopRight).Build(), A, B, C, D}),
         2,
         2,
         FMT_RGB888,
         {Cat({rgbB, rgbA}), Cat({rgbD, rgbC})}},
        {"Rgb24IdFieldIsSkipped",
         [] {
             // The five id bytes sit between header and pixels. Were they not skipped, the pixel
             // would read as 0xEE in all channels.
             TgaFile f = Fields(1, 1, 24);
             f.id = Fill(5, 0xEE);
             f.data = A;
             return f.Build();
         }(),
         1,
         1,
         FMT_RGB888,
         {rgbA}},
        {"Rgb32KeepsAlphaWhenAnyIsSet",
         Cat({Fields(2, 1, 32, 2, TgaOrigin::BottomLeft, 8).Build(), {1, 2, 3, 0x80, 4, 5, 6, 0}}),
         2,
         1,
         FMT_RGBA8888,
         {{3, 2, 1, 0x80, 6, 5, 4, 0}}},
        {"Rgb32AlphaZeroEverywhereIsOpaque",
         Cat({Fields(2, 1, 32, 2, TgaOrigin::BottomLeft, 8).Build(), {1, 2, 3, 0, 4, 5, 6, 0}}),
         2,
         1,
         FMT_RGBA8888,
         {{3, 2, 1, 255, 6, 5, 4, 255}}},
        {"RleRunPacketRepeatsOnePixel",
         Cat({Fields(4, 1, 24, 10).Build(), {0x83}, A}),
         4,
         1,
         FMT_RGB888,
         {Cat({rgbA, rgbA, rgbA, rgbA})}},
        {"RleRawPacketTakesPixelsInOrder",
         Cat({Fields(4, 1, 24, 10).Build(), {0x03}, A, B, C, D}),
         4,
         1,
         FMT_RGB888,
         {Cat({rgbA, rgbB, rgbC, rgbD})}},
        {"RleRunCrossesIntoTheNextRow",
         Cat({Fields(3, 2, 24, 10).Build(), {0x84}, A, {0x00}, B}),
         3,
         2,
         FMT_RGB888,
         {Cat({rgbA, rgbA, rgbB}), Cat({rgbA, rgbA, rgbA})}},
        {"RleRawCrossesIntoTheNextRow",
         Cat({Fields(2, 2, 24, 10).Build(), {0x02}, A, B, C, {0x80}, D}),
         2,
         2,
         FMT_RGB888,
         {Cat({rgbC, rgbD}), Cat({rgbA, rgbB})}},
        {"RleCrossingRowsFromTheTopRight",
         Cat({Fields(2, 2, 24, 10, TgaOrigin::TopRight).Build(), {0x02}, A, B, C, {0x80}, D}),
         2,
         2,
         FMT_RGB888,
         {Cat({rgbB, rgbA}), Cat({rgbD, rgbC})}},
        {"RleRunPastTheLastPixelIsClipped",
         Cat({Fields(2, 1, 24, 10).Build(), {0x85}, A}),
         2,
         1,
         FMT_RGB888,
         {Cat({rgbA, rgbA})}},
        {"RleRawPastTheLastPixelIsNotReadFurther",
         Cat({Fields(2, 1, 24, 10).Build(), {0x03}, A, B}),
         2,
         1,
         FMT_RGB888,
         {Cat({rgbA, rgbB})}},
        {"Rle16BitPackets",
         Cat({Fields(3, 1, 16, 10).Build(), {0x81}, Px16(0x7C00), {0x00}, Px16(0x801F)}),
         3,
         1,
         FMT_RGBA8888,
         {{248, 0, 0, 255, 248, 0, 0, 255, 0, 0, 248, 0}}},
        {"Rle32BitPacketsKeepAlpha",
         Cat({Fields(2, 1, 32, 10).Build(), {0x00, 1, 2, 3, 4}, {0x80, 5, 6, 7, 0}}),
         2,
         1,
         FMT_RGBA8888,
         {{3, 2, 1, 4, 7, 6, 5, 0}}},
        {"WidthAtTheLimit",
         [] {
             // Each 0xFF packet is a run of 128 pixels, the longest there is, so 4096 / 128 = 32
             // packets fill the row exactly. This is also the smallest data that can cover the
             // width, so it must pass the check on run-length data.
             Bytes file = Fields(4096, 1, 24, 10).Build();
             for (int i = 0; i < 4096 / 128; ++i)
                 file = Cat({file, {0xFF}, A});
             return file;
         }(),
         4096,
         1,
         FMT_RGB888,
         {[] {
             Bytes row;
             for (int i = 0; i < 4096; ++i)
                 row.insert(row.end(), rgbA.begin(), rgbA.end());
             return row;
         }()}},
        {"HeightAtTheLimit", Cat({Fields(1, 4096, 16).Build(), Fill(4096 * 2, 0x00)}), 1, 4096, FMT_RGBA8888,
         Rows(4096, Bytes{0, 0, 0, 255})},
    };
}

// Each case goes through both tests below, so a new row in the table checks the decoded pixels and
// the probed size together.
class TgaDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(TgaDecode, GivesThePixelsOfTheFile) { ExpectDecoded(Load(GetParam().file), GetParam()); }

TEST_P(TgaDecode, TheProbeTellsTheSizeWithoutAPixmap)
{
    // The probe must agree with the full load on width and height, and ExpectProbe also checks
    // that it allocated no pixel block.
    TPixmapLoaderTGA loader;
    ExpectProbe(loader, GetParam().file, 1, GetParam().width, GetParam().height);
}

// The case names become test names, so they must be unique and may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Files, TgaDecode, testing::ValuesIn(DecodeCases()), CaseName());

// ---- Files that are refused: null, nothing raised, no pixmap allocated.

// A valid 2 x 2 raw 24-bit file, padded generously; each refusal changes one field.
template <class Change> Bytes Changed(Change change)
{
    // The base needs 2 * 2 * 3 = 12 bytes of image data and gets 64, so a refusal comes from the
    // changed field and not from missing data. The change runs before Build, so it ends up in the
    // header bytes. The 64 reappears in the expected messages about what the file holds; change
    // both together.
    TgaFile f = Fields(2, 2, 24);
    f.data = Fill(64, 0);
    change(f);
    return f.Build();
}

std::vector<RefuseCase> RefuseCases()
{
    const std::string colourMapped = "TGA colour-mapped images are not supported";
    const std::string grey = "TGA grey-scale images are not supported";
    // An empty reason means the header was not taken for a TGA header at all; a text means it was,
    // but the image is refused. Thus grey type 3 has a reason, yet with interleave bits set it has
    // none. The sizes in the texts are worked out from the header: 4096 * 4096 * 3 bytes is 48 MB;
    // as runs, 131072 packets of 4 bytes make 512 KB; an id of 255 plus 12 pixel bytes makes 267.
    // The files of other formats are 18 bytes, as long as a TGA header, plus 64 of padding.
    return {
        // A colour map of 85-bit entries is no TGA file's: not taken for one.
        {"ColourMapPresent", Changed([](TgaFile &f) { f.colourMapType = 1; }), ""},
        {"ColourMapOf24BitEntries",
         Changed([](TgaFile &f) { f.colourMapType = 1, f.colourMapEntryBits = 24; }),
         "TGA images that carry a colour map are not supported"},
        {"ColourMappedType1", Changed([](TgaFile &f) { f.imageType = 1; }), colourMapped},
        {"ColourMappedWithItsMap",
         Changed([](TgaFile &f) { f.imageType = 1, f.colourMapType = 1, f.colourMapEntryBits = 24; }),
         colourMapped},
        {"NoImageType0", Changed([](TgaFile &f) { f.imageType = 0; }), ""},
        {"GreyType3", Changed([](TgaFile &f) { f.imageType = 3; }), grey},
        {"RleColourMappedType9", Changed([](TgaFile &f) { f.imageType = 9; }), colourMapped},
        {"RleGreyType11", Changed([](TgaFile &f) { f.imageType = 11; }), grey},
        {"PixelSize8", Changed([](TgaFile &f) { f.pixelBits = 8; }),
         "TGA with 8 bits per pixel is not supported"},
        {"PixelSize0", Changed([](TgaFile &f) { f.pixelBits = 0; }), ""},
        {"InterleavedDescriptorBits", Changed([](TgaFile &f) { f.imageType = 3, f.interleave = 1; }), ""},
        {"Width0", Changed([](TgaFile &f) { f.width = 0; }), "TGA width 0 is not valid"},
        {"Width4097", Changed([](TgaFile &f) { f.width = 4097; }), "TGA width 4097 is beyond 4096"},
        {"Width5000", Changed([](TgaFile &f) { f.width = 5000; }), "TGA width 5000 is beyond 4096"},
        {"Height0", Changed([](TgaFile &f) { f.height = 0; }), "TGA height 0 is not valid"},
        {"Height4097", Changed([](TgaFile &f) { f.height = 4097; }), "TGA height 4097 is beyond 4096"},
        {"WidthFFFF", Changed([](TgaFile &f) { f.width = 0xFFFF; }), "TGA width 65535 is beyond 4096"},
        {"RawDataLongerThanTheFile", Changed([](TgaFile &f) { f.width = 4096, f.height = 4096; }),
         "TGA needs 48 MB of image data but the file holds 64 bytes"},
        {"RunLengthDataCannotCoverTheImage",
         Changed([](TgaFile &f) { f.width = 4096, f.height = 4096, f.imageType = 10; }),
         "TGA needs at least 512 KB of run-length data but the file holds 64 bytes"},
        {"IdFieldLongerThanTheFile", Changed([](TgaFile &f) { f.idLength = 255; }),
         "TGA needs 267 bytes of image data but the file holds 64 bytes"},
        // Other formats are never taken for TGA files.
        {"BmpFile", Cat({{'B', 'M', 0x46, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0, 0x28, 0, 0, 0}, Fill(64, 0)}),
         ""},
        {"PngFile",
         Cat({{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D, 'I', 'H', 'D', 'R', 0, 0},
              Fill(64, 0)}),
         ""},
        {"JpegFile",
         Cat({{0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1}, Fill(64, 0)}),
         ""},
        {"GifFile",
         Cat({{'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF}, Fill(64, 0)}), ""},
        {"ZeroBytes", Fill(82, 0), ""},
    };
}

// Each case is checked three ways: the load gives null, the recorded reason matches, and the probe
// gives no size.
class TgaRefuse : public testing::TestWithParam<RefuseCase> {};

TEST_P(TgaRefuse, ReturnsNullBeforeAllocating)
{
    // The lambda needs no capture because GetParam is a static member of the fixture.
    ExpectRefusedBeforeAllocating([] { return Load(GetParam().file); });
}

TEST_P(TgaRefuse, RecordsWhyOnlyWhenTheHeaderIsATgaHeader)
{
    // RefusalReason clears the record before loading, so a reason left by an earlier case cannot
    // pass for this one.
    EXPECT_EQ(RefusalReason([] { return Load(GetParam().file); }), GetParam().reason);
}

TEST_P(TgaRefuse, TheProbeTellsNoSize)
{
    TPixmapLoaderTGA loader;
    // With result 0 the expected width and height stay at their default of -1, which shows that
    // the probe left the caller's variables untouched.
    ExpectProbe(loader, GetParam().file, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, TgaRefuse, testing::ValuesIn(RefuseCases()), CaseName());

TEST(TgaRefuse, TheUnchangedBaseOfTheRefusalsLoads)
{
    // If the base itself were refused, the refusal cases could pass for the wrong reason. Read as
    // run-length data, the zero bytes are raw packets of one pixel, 4 bytes each, so four pixels
    // use 16 of the 64 bytes.
    EXPECT_NE(Load(Changed([](TgaFile &) {})), nullptr);
    EXPECT_NE(Load(Changed([](TgaFile &f) { f.imageType = 10; })), nullptr);
}

// ---- Running out of data.

TEST(TgaShortData, HeaderCutShortRaisesTheReadException)
{
    const Bytes header = Fields(2, 2, 24).Build();
    // A TGA header has 18 bytes, so 17 is one byte short and 0 is an empty file. Unlike a refusal,
    // a short read raises an exception instead of returning null.
    for (size_t size : {size_t{0}, size_t{7}, size_t{8}, size_t{17}}) {
        Bytes cut(header.begin(), header.begin() + size);
        EXPECT_THROW(Load(cut), TStreamReadException) << size << " bytes";
        // Without all of its header nothing tells a TGA file.
        EXPECT_EQ(RefusalReason([&] { return Load(cut); }), "") << size << " bytes";
    }
}

TEST(TgaShortData, RunLengthDataCutShortRaisesTheReadException)
{
    // Enough bytes for the best case of one run per 128 pixels, but the first packet covers one pixel.
    EXPECT_THROW(Load(Cat({Fields(2, 1, 24, 10).Build(), {0x00}, A})), TStreamReadException);
    // A run whose pixel is missing.
    const Bytes runCut = Cat({Fields(10, 1, 32, 10).Build(), {0x00, 1, 2, 3, 4}, {0xDB, 1, 2, 3}});
    // Ten pixels could fit in one 5-byte packet and the file holds 9 bytes, so the check before
    // decoding passes. The first packet gives one pixel; 0xDB then announces a run of 92, but only
    // 3 of its pixel's 4 bytes follow.
    EXPECT_THROW(Load(runCut), TStreamReadException);
    // Here the whole header was read and accepted, so the short read leaves a reason, unlike a
    // header that is cut short.
    EXPECT_EQ(RefusalReason([&] { return Load(runCut); }), "TGA data ends early");
}

TEST(TgaShortData, StreamWithoutSizeRunsOutInTheRows)
{
    TPixmapLoaderTGA loader;
    // The image needs 12 bytes and gets 9. A stream that knows its size lets the loader refuse
    // such a file up front with null; without a size the lack shows only when the rows are read,
    // as an exception.
    auto stream = std::make_shared<TUnsizedStream>(Cat({Fields(2, 2, 24).Build(), A, B, C}));
    EXPECT_THROW(loader.LoadPixmap(stream), TStreamReadException);
}

TEST(TgaStream, ReadsFromTheCurrentPositionAndNothingAfterTheLastPixel)
{
    // Three bytes stand before the header and one after the pixel. The loader must start at the
    // stream's position rather than at 0, and must leave the last byte unread for whoever uses the
    // stream next.
    Bytes file = Cat({Fill(3, 0x42), Fields(1, 1, 24).Build(), A, {0x99}});
    auto stream = TMemoryStream::Create(file);
    stream->Seek(3);
    TPixmapLoaderTGA loader;
    PPixmap p = loader.LoadPixmap(stream);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(PixmapRows(p), (Rows{rgbA}));
    // The file has 3 + 18 + 3 + 1 = 25 bytes, so the position must be 24.
    EXPECT_EQ(stream->Pos(), static_cast<int>(file.size()) - 1);
}

TEST(TgaCodec, InitRegistersOneLoaderThatTheChainUses)
{
    // The second call must not add another loader to the chain.
    InitTGACodec();
    InitTGACodec();
    int tgaLoaders = 0;
    // Walks the whole chain and adds one for each link that is a TGA loader; links of other types
    // cast to null and add nothing.
    for (PPixmapLoader l = PixmapLoaderChainHead(); l; l = l->_succ)
        tgaLoaders += std::dynamic_pointer_cast<TPixmapLoaderTGA>(l) != nullptr;
    EXPECT_EQ(tgaLoaders, 1);

    // This is the free LoadPixmap, which goes through the registered chain, so it works only after
    // InitTGACodec.
    PPixmap p = LoadPixmap(TSource(TMemoryStream::Create(Cat({Fields(1, 1, 24).Build(), A}))));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(PixmapRows(p), (Rows{rgbA}));
}

} // namespace
