// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "codecs/PngAllocationCount.h"
#include "codecs/PngGlue.h"
#include "codecs/PngReader.h"
#include "codecs/PngTestSupport.h"
#include "pixmap/PixmapBlockCount.h"
#include "stream/MemoryStream.h"
#include "tests/fixtures/ImageFiles.h"

using namespace cubestrip;

using namespace pngtest;
using imagefiles::kPngSignature;
using imagefiles::PngChunk;
using imagefiles::PngFile;
using imagefiles::PngFromChunks;

namespace {

// Calls the PNG reader directly, without the chain, so a short read arrives here as an exception
// and not as null.
PPixmap LoadBytes(const Bytes &png) { return LoadPixmapPNG(TMemoryStream::Create(png)); }

// The refusal a load of the bytes leaves on record; a short read counts as a
// refusal, as it does in the loader chain.
std::string Refusal(const Bytes &png)
{
    // The chain is not involved, so nothing else empties the record; without this, a reason left
    // by an earlier case could pass for this one's.
    ClearLoadRefusal();
    try {
        // Either null or a stream read exception is accepted. Any other exception leaves the
        // helper and fails the test.
        EXPECT_FALSE(LoadBytes(png));
    } catch (const TStreamReadException &) {
    }
    return Utf8FromString(LastLoadRefusal());
}

// A search that starts backwards from position 0 can match only there, so this compares the
// beginning and does not look through the whole text.
bool StartsWith(const std::string &text, const std::string &prefix) { return text.rfind(prefix, 0) == 0; }

// A PNG of the rows, each behind filter byte 0, with the extra chunks between IHDR and IDAT.
PngFile Fields(uint32_t width, uint32_t height, int depth, int colourType, std::vector<Bytes> rows = {},
               std::vector<PngChunk> extra = {})
{
    // The rows are not checked against the size, which lets tests build files that contradict
    // their header, such as 2 x 3 pixels with two rows.
    PngFile f;
    f.width = width;
    f.height = height;
    f.bitDepth = uint8_t(depth);
    f.colourType = uint8_t(colourType);
    f.rows = std::move(rows);
    f.beforeData = std::move(extra);
    return f;
}

// The file with bits flipped in the CRC of its chunk of that type.
Bytes WithDamagedCrc(const PngFile &f, const std::string &type, uint32_t flip)
{
    // Every chunk of the type gets the flip; with no such chunk the file comes out as it was. The
    // CRC is stored with its high byte first, so 0x01000000 damages its first byte and 0x00000001
    // its last.
    std::vector<PngChunk> chunks = f.Chunks();
    for (PngChunk &chunk : chunks)
        if (chunk.type == type)
            chunk.crcFlip = flip;
    return PngFromChunks(chunks);
}

// A memory stream that cannot tell its position or size.
class TUnseekableStream : public TMemoryStream {
  public:
    static std::shared_ptr<TUnseekableStream> Create(const pngtest::Bytes &bytes)
    {
        auto stream = std::make_shared<TUnseekableStream>();
        stream->TMemoryStream::Write(bytes.data(), int(bytes.size()));
        // Writing leaves the position at the end, so the stream is rewound before a reader gets
        // it.
        stream->TMemoryStream::Seek(0);
        return stream;
    }
    // Reads still work as in the base class; only the answers about position and size are
    // withheld.
    int64_t Pos() override { return -1; }
    int64_t Size() override { return 0; }
};

// Hands out `good` bytes, then raises from Read what `fail` raises.
template <class Fail> class TFailingStream : public TMemoryStream {
  public:
    // The limit is counted from the start of the stream. The type of fail is a template parameter,
    // so a lambda can raise anything, even an int.
    TFailingStream(int good, Fail fail) : _good(good), _fail(fail) {}
    static std::shared_ptr<TFailingStream> Create(const pngtest::Bytes &bytes, int good, Fail fail)
    {
        auto stream = std::make_shared<TFailingStream>(good, fail);
        stream->TMemoryStream::Write(bytes.data(), int(bytes.size()));
        stream->Seek(0);
        return stream;
    }
    int Read(void *buf, int count) override
    {
        // Checked before reading, so the read that would cross the limit delivers nothing. With a
        // limit of 40, eight bytes from position 32 still come through, and one byte from position
        // 40 raises.
        if (Pos() + count > _good)
            _fail();
        return TMemoryStream::Read(buf, count);
    }

  private:
    int _good;
    Fail _fail;
};

// Four RGB entries: index 0 is 10, 20, 30, index 1 is 40, 50, 60, index 2 is 70, 80, 90 and index
// 3 is 100, 110, 120.
const std::vector<PngChunk> kPalette4 = {{"PLTE", {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}}};

// One image as a file stores it and the pixels expected from it. The probe test and the load test
// both build their file from these fields.
struct DecodeCase {
    const char *name;
    uint32_t width, height;
    int depth, colorType;
    std::vector<Bytes> rows; // as stored, packed
    // Chunks placed before the image data, here palettes, transparency and ancillary chunks.
    std::vector<PngChunk> extra;
    int format;
    Bytes pixels; // expected, rows tight
};

std::vector<DecodeCase> DecodeCases()
{
    // The palette goes first because PNG requires tRNS to come after PLTE.
    auto withPalette = [](std::vector<PngChunk> more) {
        std::vector<PngChunk> chunks = kPalette4;
        chunks.insert(chunks.end(), more.begin(), more.end());
        return chunks;
    };
    // Samples below 8 bits are packed from the high bit down and scaled to the full range: 0x1B at
    // 2 bits is 0, 1, 2, 3, which becomes 0, 85, 170, 255. Of 16-bit samples the high byte is
    // kept, so 0x12 0x34 gives 0x12. Palette indices become colours, and any transparency turns
    // the result into RGBA; palette entries beyond a short tRNS get alpha 255.
    return {
        {"grey1", 8, 1, 1, 0, {{0xB1}}, {}, FMT_I8, {255, 0, 255, 255, 0, 0, 0, 255}},
        {"grey2", 4, 1, 2, 0, {{0x1B}}, {}, FMT_I8, {0, 85, 170, 255}},
        {"grey4", 2, 1, 4, 0, {{0x3F}}, {}, FMT_I8, {51, 255}},
        {"grey8", 3, 2, 8, 0, {{1, 2, 3}, {4, 5, 6}}, {}, FMT_I8, {1, 2, 3, 4, 5, 6}},
        {"grey16", 2, 1, 16, 0, {{0x12, 0x34, 0xAB, 0xCD}}, {}, FMT_I8, {0x12, 0xAB}},
        {"rgb8",
         3,
         2,
         8,
         2,
         {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18}},
         {},
         FMT_RGB888,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}},
        {"rgb16", 1, 1, 16, 2, {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}}, {}, FMT_RGB888, {0x12, 0x56, 0x9A}},
        {"palette1", 8, 1, 1, 3, {{0x9D}}, kPalette4, FMT_RGB888, {40, 50, 60, 10, 20, 30, 10, 20,
                                                                   30, 40, 50, 60, 40, 50, 60, 40,
                                                                   50, 60, 10, 20, 30, 40, 50, 60}},
        {"palette2",
         4,
         1,
         2,
         3,
         {{0xE4}},
         kPalette4,
         FMT_RGB888,
         {100, 110, 120, 70, 80, 90, 40, 50, 60, 10, 20, 30}},
        {"palette4", 2, 1, 4, 3, {{0x23}}, kPalette4, FMT_RGB888, {70, 80, 90, 100, 110, 120}},
        {"palette8",
         4,
         1,
         8,
         3,
         {{3, 0, 2, 1}},
         kPalette4,
         FMT_RGB888,
         {100, 110, 120, 10, 20, 30, 70, 80, 90, 40, 50, 60}},
        {"palette8_trns2",
         4,
         1,
         8,
         3,
         {{0, 1, 2, 3}},
         withPalette({{"tRNS", {0, 128}}}),
         FMT_RGBA8888,
         {10, 20, 30, 0, 40, 50, 60, 128, 70, 80, 90, 255, 100, 110, 120, 255}},
        {"palette2_trns2",
         4,
         1,
         2,
         3,
         {{0x1B}},
         withPalette({{"tRNS", {9, 99}}}),
         FMT_RGBA8888,
         {10, 20, 30, 9, 40, 50, 60, 99, 70, 80, 90, 255, 100, 110, 120, 255}},
        {"grey8_trns7", 2, 1, 8, 0, {{7, 8}}, {{"tRNS", {0, 7}}}, FMT_RGBA8888, {7, 7, 7, 0, 8, 8, 8, 255}},
        // The key is compared with the stored 2-bit sample, before scaling.
        {"grey2_trns2",
         4,
         1,
         2,
         0,
         {{0x1B}},
         {{"tRNS", {0, 2}}},
         FMT_RGBA8888,
         {0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 0, 255, 255, 255, 255}},
        {"grey16_trns",
         2,
         1,
         16,
         0,
         {{0x12, 0x34, 0x12, 0x35}},
         {{"tRNS", {0x12, 0x34}}},
         FMT_RGBA8888,
         {0x12, 0x12, 0x12, 0, 0x12, 0x12, 0x12, 255}},
        {"rgb8_trns",
         2,
         1,
         8,
         2,
         {{1, 2, 3, 1, 2, 4}},
         {{"tRNS", {0, 1, 0, 2, 0, 3}}},
         FMT_RGBA8888,
         {1, 2, 3, 0, 1, 2, 4, 255}},
        {"greyalpha8", 2, 1, 8, 4, {{200, 50, 0, 255}}, {}, FMT_RGBA8888, {200, 200, 200, 50, 0, 0, 0, 255}},
        {"greyalpha16", 1, 1, 16, 4, {{0xC8, 0x11, 0x32, 0x22}}, {}, FMT_RGBA8888, {200, 200, 200, 50}},
        {"rgba8", 2, 1, 8, 6, {{1, 2, 3, 4, 5, 6, 7, 8}}, {}, FMT_RGBA8888, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"rgba16", 1, 1, 16, 6, {{1, 2, 3, 4, 5, 6, 7, 8}}, {}, FMT_RGBA8888, {1, 3, 5, 7}},
        // Ancillary chunks change no pixel; a damaged one is skipped.
        {"ancillary",
         1,
         1,
         8,
         0,
         {{77}},
         {{"gAMA", {0, 0, 0xB1, 0x8F}}, {"tEXt", {'a', 0, 'b'}}},
         FMT_I8,
         {77}},
    };
}

// GoogleTest finds this overload by argument type and prints the case's name in messages instead
// of its raw bytes.
void PrintTo(const DecodeCase &c, std::ostream *os) { *os << c.name; }

class PngDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(PngDecode, TheProbeTellsTheSizeFromTheFirstChunk)
{
    const DecodeCase &c = GetParam();
    // The whole file is built although the probe needs just the header, so that reading too far
    // would be possible and would show in the position.
    const Bytes png = Fields(c.width, c.height, c.depth, c.colorType, c.rows, c.extra).Build();
    auto stream = TMemoryStream::Create(png);
    int width = -1, height = -1;
    EXPECT_EQ(TPixmapLoaderPNG().ProbeSize(stream, &width, &height), 1);
    EXPECT_EQ(width, int(c.width));
    EXPECT_EQ(height, int(c.height));
    // The signature has 8 bytes. IHDR has 25: 4 of length, 4 of type, 13 of data and 4 of CRC.
    EXPECT_EQ(stream->Pos(), 8 + 25) << "nothing past IHDR is read";
}

TEST_P(PngDecode, GivesTheExpandedEightBitPixels)
{
    const DecodeCase &c = GetParam();
    const Bytes png = Fields(c.width, c.height, c.depth, c.colorType, c.rows, c.extra).Build();
    PPixmap p = LoadBytes(png);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->format, c.format);
    EXPECT_EQ(p->width, int(c.width));
    EXPECT_EQ(p->height, int(c.height));
    // Rows may be padded in memory, so the pixels are compared through TightPixels, against
    // expected bytes that hold no padding.
    EXPECT_EQ(p->pitch % 4, 0);
    EXPECT_EQ(TightPixels(p), c.pixels);
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(AllTypes, PngDecode, testing::ValuesIn(DecodeCases()),
                         [](const testing::TestParamInfo<DecodeCase> &info) { return info.param.name; });

TEST(PngReader, ThreeWideRgbRowsAreAlignedToFourBytes)
{
    // A row holds 3 x 3 = 9 bytes, which is not a multiple of four, so the pitch must grow to 12.
    const Bytes png = Fields(3, 2, 8, 2, {Bytes(9, 1), Bytes(9, 2)}).Build();
    PPixmap p = LoadBytes(png);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->format, FMT_RGB888);
    EXPECT_EQ(p->pitch, 12);
    // Row 0 is filled with 1 and row 1 with 2. Reading 2 at both ends of row 1 shows that the row
    // starts at the padded offset and is complete.
    EXPECT_EQ(p->PixelPtr(0, 1)[0], 2);
    EXPECT_EQ(p->PixelPtr(2, 1)[2], 2);
}

TEST(PngReader, InterlacedGivesTheSamePixelsAsProgressive)
{
    // Odd sizes so that every Adam7 pass has a ragged edge.
    const int width = 11, height = 9;
    // A colour type, the bytes it stores for a pixel and the pixmap format expected from it.
    struct Layout {
        int colorType, stored, format, bytes;
    };
    // RGB and grey are stored as they come out, while grey with alpha is also widened to RGBA, so
    // interlacing is tested together with an expansion.
    for (Layout layout :
         {Layout{2, 3, FMT_RGB888, 3}, Layout{4, 2, FMT_RGBA8888, 4}, Layout{0, 1, FMT_I8, 1}}) {
        SCOPED_TRACE(layout.colorType);
        Bytes stored, expected;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // The value a differs at every pixel, because y stays below the step of 20. The
                // largest is 10 * 20 + 8 = 208, so nothing wraps and a pixel put in the wrong
                // place shows.
                const uint8_t a = uint8_t(x * 20 + y), b = uint8_t(y * 25 + 1), c = uint8_t(x * 7 + y * 3);
                if (layout.colorType == 2) {
                    stored.insert(stored.end(), {a, b, c});
                    expected.insert(expected.end(), {a, b, c});
                } else if (layout.colorType == 4) {
                    stored.insert(stored.end(), {a, b});
                    // Grey a with alpha b comes out as a, a, a, b.
                    expected.insert(expected.end(), {a, a, a, b});
                } else {
                    stored.push_back(a);
                    expected.push_back(a);
                }
            }
        std::vector<Bytes> rows;
        // Cuts the flat bytes into rows. With two stored bytes a pixel, row 1 is bytes 22 up to
        // 44.
        for (int y = 0; y < height; ++y)
            rows.emplace_back(stored.begin() + y * width * layout.stored,
                              stored.begin() + (y + 1) * width * layout.stored);
        PngFile interlaced = Fields(width, height, 8, layout.colorType, rows);
        interlaced.interlaceMethod = 1;
        // The file without interlacing is checked against the same pixels. If both fail, the
        // expansion is at fault; if just the other one does, the interlacing is.
        const PPixmap plain = LoadBytes(Fields(width, height, 8, layout.colorType, rows).Build());
        const PPixmap adam7 = LoadBytes(interlaced.Build());
        ASSERT_TRUE(plain);
        ASSERT_TRUE(adam7);
        EXPECT_EQ(adam7->format, layout.format);
        EXPECT_EQ(TightPixels(plain), expected);
        EXPECT_EQ(TightPixels(adam7), expected);
    }
}

TEST(PngReader, RejectedDataGivesNullPrintsNothingAndRecordsWhy)
{
    const PngFile good = Fields(2, 2, 8, 0, {{1, 2}, {3, 4}});
    const Bytes badCrc = WithDamagedCrc(good, "IHDR", 0x01000000);     // its first byte
    const Bytes badIdatCrc = WithDamagedCrc(good, "IDAT", 0x00000001); // its last byte
    PngFile corruptZlib = good;
    // A valid two-byte zlib header, then data whose first block has the type that deflate
    // reserves. The failure therefore comes from inflating and not from the chunk, whose CRC is
    // not damaged.
    corruptZlib.data = Bytes{0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const std::vector<PngChunk> chunks = good.Chunks(); // IHDR, IDAT, IEND
    const Bytes noIdat = PngFromChunks({chunks[0], chunks[2]});
    const Bytes idatBeforeIhdr = PngFromChunks({chunks[1], chunks[0], chunks[2]});
    // A 1 x 1 grey file with the three method bytes of its header set. Each case changes one of
    // them from 0, so the reason must name that one.
    auto methods = [](uint8_t compression, uint8_t filter, uint8_t interlace) {
        PngFile f = Fields(1, 1, 8, 0, {{0}});
        f.compressionMethod = compression;
        f.filterMethod = filter;
        f.interlaceMethod = interlace;
        return f.Build();
    };
    // Where the refusal comes from libpng, its own wording follows the bracket, so the cases
    // compare no further than this.
    const std::string notValid = "PNG data is not valid (";
    // The files with a side of 1000001 carry all their rows, so missing data cannot be what
    // refuses them; they are one past the limit.
    const struct {
        const char *name;
        Bytes png;
        std::string reason; // a prefix where libpng's own words follow
    } cases[] = {
        {"IHDR CRC damaged", badCrc, "PNG IHDR chunk is damaged (CRC mismatch)"},
        {"width 0", Fields(0, 1, 8, 0, {{}}).Build(), "PNG width 0 is not valid"},
        {"height 0", Fields(1, 0, 8, 0).Build(), "PNG height 0 is not valid"},
        {"width 1000001", Fields(1000001, 1, 8, 0, {Bytes(1000001, 0)}).Build(),
         "PNG width 1000001 is beyond 1000000"},
        {"height 1000001", Fields(1, 1000001, 8, 0, std::vector<Bytes>(1000001, Bytes{0})).Build(),
         "PNG height 1000001 is beyond 1000000"},
        {"colour type 5", Fields(1, 1, 8, 5, {{0, 0}}).Build(), "PNG colour type 5 is not valid"},
        {"RGB of depth 4", Fields(1, 1, 4, 2, {{0, 0}}).Build(),
         "PNG bit depth 4 with colour type 2 is not valid"},
        {"palette of depth 16", Fields(1, 1, 16, 3, {{0, 0}}).Build(),
         "PNG bit depth 16 with colour type 3 is not valid"},
        {"compression method 1", methods(1, 0, 0), "PNG compression method 1 is not valid"},
        {"filter method 64", methods(0, 64, 0), "PNG filter method 64 is not valid"},
        {"interlace method 2", methods(0, 0, 2), "PNG interlace method 2 is not valid"},
        {"IDAT before IHDR", idatBeforeIhdr, "PNG does not start with its IHDR chunk"},
        {"fewer rows than IHDR says", Fields(2, 3, 8, 0, {{1, 2}, {3, 4}}).Build(),
         "PNG image data does not match its size"},
        {"no IDAT", noIdat, notValid},
        {"palette without PLTE", Fields(1, 1, 8, 3, {{0}}).Build(), notValid},
        {"corrupt compressed data", corruptZlib.Build(), notValid},
        {"IDAT CRC damaged", badIdatCrc, notValid},
        {"unknown critical chunk", Fields(1, 1, 8, 0, {{0}}, {{"CRIT", {1, 2, 3}}}).Build(), notValid},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The default handlers of libpng write to stderr, so an empty capture shows that errors
        // and warnings reach the record and not the console.
        testing::internal::CaptureStderr();
        const std::string reason = Refusal(c.png);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(StartsWith(reason, c.reason)) << reason;
        EXPECT_EQ(printed, "");
        int width = -1, height = -1;
        // The probe gets a stream of its own, since the load has already moved through the other
        // one.
        TPixmapLoaderPNG loader;
        const int probed = loader.ProbeSize(TMemoryStream::Create(c.png), &width, &height);
        // Only a header that libpng would refuse keeps the probe from telling a size.
        EXPECT_EQ(probed, StartsWith(c.reason, notValid) || StartsWith(c.reason, "PNG image data") ? 1 : 0);
    }
}

// Chunks before IHDR: libpng passes over the ancillary ones it does not know
// whatever their CRC or length, and refuses the rest, its own ancillary
// chunks among them ("missing IHDR"); the reader takes IHDR wherever libpng
// would and refuses what libpng refuses.
TEST(PngReader, AncillaryChunksBeforeIhdrArePassedOverAsLibpngDoes)
{
    // The file that each case puts its chunks in front of. When it loads, its 3 x 4 pixels must
    // come out unchanged.
    const PngFile plain = Fields(3, 4, 8, 0, std::vector<Bytes>(4, Bytes{1, 2, 3}));
    PngChunk damaged("prVt", {'a', 'b', 'c'});
    damaged.crcFlip = 1;
    // Beyond the 8,000,000 bytes libpng caps a chunk at: only a warning.
    PngChunk large("prVt", Bytes(8000001, 0));
    const struct {
        const char *name;
        std::vector<PngChunk> before;
        bool loads;
    } cases[] = {
        {"private", {{"prVt", {'a', 'b', 'c'}}}, true},
        {"unknown to libpng, after a private one", {{"prVt", {1}}, {"sTER", {0}}}, true},
        {"gAMA", {{"gAMA", {0, 0, 0xB1, 0x8F}}}, false},
        {"sRGB", {{"sRGB", {0}}}, false},
        {"tEXt", {{"tEXt", {'a', 0, 'b'}}}, false},
        {"tEXt after a private one", {{"prVt", {1}}, {"tEXt", {'a', 0, 'b'}}}, false},
        {"pHYs", {{"pHYs", Bytes(9, 0)}}, false},
        {"zTXt", {{"zTXt", {'a', 0, 0}}}, false},
        {"damaged CRC", {damaged}, true},
        {"large", {large}, true},
        {"empty", {{"zzZz", {}}}, true},
        {"tRNS", {{"tRNS", {0, 1}}}, false},
        {"PLTE", {{"PLTE", {0, 0, 0}}}, false},
        {"unknown critical", {{"CRIT", {1}}}, false},
        {"a digit in the name", {{"pr1t", {1}}}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The file is put together by hand because the chunks belong between the signature and
        // IHDR.
        Bytes png = kPngSignature;
        for (const PngChunk &chunk : c.before)
            imagefiles::AppendPngChunk(png, chunk);
        const Bytes rest = plain.Build();
        // Skips the 8 signature bytes of the finished file, which are already at the front.
        png.insert(png.end(), rest.begin() + 8, rest.end());
        int width = -1, height = -1;
        // The probe and the load must agree on every case; a size told for a file that then fails
        // to load would mislead the caller.
        EXPECT_EQ(TPixmapLoaderPNG().ProbeSize(TMemoryStream::Create(png), &width, &height), c.loads ? 1 : 0);
        if (!c.loads) {
            // All refused cases give the same reason, whichever chunk stands in the way.
            EXPECT_EQ(Refusal(png), "PNG does not start with its IHDR chunk");
            continue;
        }
        EXPECT_EQ(width, 3);
        EXPECT_EQ(height, 4);
        const PPixmap p = LoadBytes(png);
        ASSERT_TRUE(p);
        EXPECT_EQ(TightPixels(p), Bytes({1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}));
    }
}

// Memory libpng or zlib cannot have ends the load as a refusal that says so,
// whichever of their blocks it is.
TEST(PngReader, MemoryThatRunsOutInsideLibpngIsTheReason)
{
    const Bytes png = Fields(3, 4, 8, 2, std::vector<Bytes>(4, Bytes(9, 7))).Build();
    PNGBytesAllocated(); // sets the counting observer, put back after each load
    // Static, so that the lambda below can use it without a capture.
    static int granted;
    // Each round grants one block more than the last. Round 0 fails the first request, round 1 the
    // second and so on, so every allocation of the load fails once before a round succeeds.
    for (int blocks = 0;; ++blocks) {
        SCOPED_TRACE(blocks);
        // Ends the loop if the load keeps failing for a reason other than the limit.
        ASSERT_LT(blocks, 100) << "the load never succeeded";
        granted = blocks;
        // The call returns the observer that was set before, which is kept to be put back. The
        // count goes below zero after the last grant, so later requests in the same load are
        // refused too: with 2 granted, the third and all after it fail.
        const TPNGAllocationObserver counting =
            SetPNGAllocationObserver([](png_alloc_size_t) { return granted-- > 0; });
        ClearLoadRefusal();
        const PPixmap loaded = LoadBytes(png);
        // Put back before the result is examined, so the break cannot leave the refusing observer
        // in place.
        SetPNGAllocationObserver(counting);
        if (loaded) {
            // If the observer's answer had no effect, the load would succeed in round 0 and fail
            // this check.
            EXPECT_GT(blocks, 2);
            break;
        }
        const std::string reason = Utf8FromString(LastLoadRefusal());
        // The first blocks are the structs themselves.
        EXPECT_TRUE(reason == "PNG could not be read: memory ran out" ||
                    reason == "PNG reader could not be set up (no memory)")
            << reason;
    }
}

TEST(PngReader, CutOffFileRaisesTheStreamReadException)
{
    const Bytes good = Fields(4, 4, 8, 2, std::vector<Bytes>(4, Bytes(12, 9))).Build();
    // The IDAT's data starts after signature, IHDR (25 bytes) and its own 8-byte head.
    const Bytes cut(good.begin(), good.begin() + 8 + 25 + 8 + 5);
    EXPECT_THROW(LoadBytes(cut), TStreamReadException);
    EXPECT_EQ(Refusal(cut), "PNG data ends early");
    // Of the 25 bytes of IHDR, 20 are kept: length, type and 12 of the 13 data bytes.
    const Bytes inIhdr(good.begin(), good.begin() + 8 + 20);
    EXPECT_THROW(LoadBytes(inIhdr), TStreamReadException);
    EXPECT_EQ(Refusal(inIhdr), "PNG data ends early") << "the signature alone tells a PNG";
    const Bytes inSignature(kPngSignature.begin(), kPngSignature.begin() + 5);
    EXPECT_THROW(LoadBytes(inSignature), TStreamReadException);
    // Five bytes do not yet show that the data is a PNG, so the short read is raised but no reason
    // is recorded, and another reader's reason can still stand.
    EXPECT_EQ(Refusal(inSignature), "");
}

TEST(PngReader, FilesItOpenedAreClosedOnEveryPath)
{
    TempDir dir;
    const Bytes good = Fields(1, 1, 8, 0, {{5}}).Build();
    WriteFileBytes(dir.File("good.png"), good);
    WriteFileBytes(dir.File("bad.png"), WithDamagedCrc(Fields(1, 1, 8, 0, {{5}}), "IHDR", 0x01000000));
    // The final chunk takes 12 bytes, so dropping 14 also takes two bytes from the CRC of IDAT.
    // The file opens and starts well, then ends early.
    WriteFileBytes(dir.File("cut.png"), Bytes(good.begin(), good.end() - 14));
    WriteFileBytes(dir.File("five.png"), Bytes(kPngSignature.begin(), kPngSignature.begin() + 5));
    // Longer than a PNG signature, so it is refused for its content and not as a short read.
    WriteFileBytes(dir.File("pic.gif"), {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0});

    // Together these calls leave the reader by each way out: an image, null and an exception.
    EXPECT_TRUE(LoadPixmapPNG(dir.File("good.png")));
    EXPECT_FALSE(LoadPixmapPNG(dir.File("bad.png")));
    EXPECT_FALSE(LoadPixmapPNG(dir.File("pic.gif")));
    EXPECT_FALSE(LoadPixmapPNG(dir.File("missing.png")));
    EXPECT_THROW(LoadPixmapPNG(dir.File("cut.png")), TStreamReadException);
    EXPECT_THROW(LoadPixmapPNG(dir.File("five.png")), TStreamReadException);
    // The missing file is left out, since there was nothing to open. A file still open here would
    // mean that one of the ways out does not release it.
    for (const char *name : {"good.png", "bad.png", "pic.gif", "cut.png", "five.png"})
        EXPECT_FALSE(FileIsOpen(dir.File(name))) << name;
}

TEST(PngReader, NonPngIsTurnedDownAfterEightBytes)
{
    auto gif = TMemoryStream::Create(Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 1, 2, 3});
    EXPECT_FALSE(LoadPixmapPNG(gif));
    // The signature is compared after one read of its full length, and the reader does not rewind;
    // going back to the start is left to the chain.
    EXPECT_EQ(gif->Pos(), 8);
    EXPECT_EQ(gif.use_count(), 1) << "the reader kept the stream";
}

TEST(PngReader, ExceptionsFromTheStreamReachTheCallerUnchanged)
{
    const Bytes good = Fields(4, 4, 8, 2, std::vector<Bytes>(4, Bytes(12, 9))).Build();
    auto runtime = [] { throw TRuntimeException(std::string_view("disk gone")); };
    try {
        // Signature and IHDR take 33 bytes, and the next 8 are the head of IDAT. A limit of 40
        // falls inside that head, so the exception rises after the header has been read.
        LoadPixmapPNG(TFailingStream<decltype(runtime)>::Create(good, 40, runtime));
        ADD_FAILURE() << "nothing raised";
    } catch (const TRuntimeException &e) {
        EXPECT_EQ(e.Message(), u"disk gone");
    }

    auto plain = [] { throw 42; };
    // Here the limit lies inside IHDR. An int belongs to no exception class, so it gets through
    // only if the reader passes on whatever was raised.
    EXPECT_THROW(LoadPixmapPNG(TFailingStream<decltype(plain)>::Create(good, 20, plain)), int);
}

TEST(PngReader, HugeDeclaredImagesAreRefusedBeforeAnyAllocation)
{
    const long long blocks = PixmapBlocksAllocated();
    // 100000 x 100000 RGBA behind a few bytes of data.
    EXPECT_FALSE(LoadBytes(Fields(100000, 100000, 8, 6, {Bytes(16, 0)}).Build()));
    // 600 MB of grey would fit a pixmap; the file ends right after its small
    // IDAT, so reading the rows would have raised a stream exception.
    const Bytes tiny =
        PngFromChunks({Fields(30000, 20000, 8, 0).Header(), {"IDAT", imagefiles::Deflate(Bytes(30001, 0))}});
    // The data inflates to 30001 bytes, which is the filter byte and pixels of a single row out of
    // 20000. Null is required here, as an exception would fail the test.
    EXPECT_FALSE(LoadBytes(tiny));
    EXPECT_TRUE(StartsWith(Refusal(tiny), "PNG image of 30000 x 20000 pixels cannot come from the "));
    int width = -1, height = -1;
    // The probe applies the same comparison with the file's length, so it gives no size for an
    // image that could not be loaded.
    EXPECT_EQ(TPixmapLoaderPNG().ProbeSize(TMemoryStream::Create(tiny), &width, &height), 0);
    // A stream of unknown size is not judged by its length, but a decoded
    // image beyond a signed 32-bit byte count is still refused.
    const Bytes big = Fields(1000000, 1000000, 8, 0, {Bytes(1000000, 0)}).Build();
    // Each side is just within the limit of 1000000, but the product is 10^12 bytes, far beyond
    // 2^31 - 1.
    EXPECT_FALSE(LoadPixmapPNG(TUnseekableStream::Create(big)));
    // None of the refused loads, nor the probe, may have taken a pixel block.
    EXPECT_EQ(PixmapBlocksAllocated(), blocks);
}

// Peak virtual memory of the process in kB (0 where the kernel hides it).
long long PeakVirtualKb()
{
    std::ifstream status("/proc/self/status");
    // The line reads like "VmPeak:   1234 kB". Cutting 7 characters removes the label; stoll skips
    // the blanks and stops at the unit.
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmPeak:", 0) == 0)
            return std::stoll(line.substr(7));
    return 0;
}

TEST(PngReader, ChunkLongerThanTheFileIsAShortReadWithoutItsBlock)
{
    // The peak never falls, so the difference at the end covers every load in the loop, even if a
    // block was freed at once.
    const long long peak = PeakVirtualKb();
    // Four ancillary types that PNG defines and one that it does not.
    for (const char *type : {"tEXt", "zTXt", "iTXt", "sPLT", "juNK"}) {
        SCOPED_TRACE(type);
        PngChunk huge(type, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        // The 51 bytes are 8 of signature, 25 of IHDR, 8 of chunk head and 10 of data.
        huge.length = 0x3FFFFFFF; // a 1 GB chunk in a file of 51 bytes
        Bytes png = PngFromChunks({Fields(1, 1, 8, 0).Header(), huge});
        png.resize(png.size() - 4); // and no CRC: the file ends inside the data
        EXPECT_THROW(LoadBytes(png), TStreamReadException);
    }
    // The limit is 256 MB in kB, a quarter of one declared chunk, which leaves room for ordinary
    // growth of the process.
    EXPECT_LT(PeakVirtualKb() - peak, 256 * 1024) << "libpng was given a block for the whole chunk";
}

TEST(PngReader, LargeAncillaryChunkThatTheFileHoldsIsSkipped)
{
    // Beyond any fixed allowance for one block, but present in the stream.
    Bytes text(40 << 20, 'x');
    // A one-letter keyword and its closing zero make this a well-formed tEXt chunk, so its size is
    // the one unusual thing about it.
    text[0] = 'k';
    text[1] = 0;
    const Bytes png = Fields(2, 1, 8, 0, {{3, 4}}, {{"tEXt", text}}).Build();
    PPixmap p = LoadBytes(png);
    ASSERT_TRUE(p);
    EXPECT_EQ(TightPixels(p), (Bytes{3, 4}));
}

// ---- Chunks that cannot change a pixel cost nothing: never inflated, never kept.

// A 12 x 16 RGB cross with a colour of its own at every pixel.
std::vector<Bytes> CrossRows()
{
    std::vector<Bytes> rows;
    for (int y = 0; y < 16; ++y) {
        Bytes row;
        // Red depends on the column alone and green on the row alone, which makes every colour
        // unique. The largest values are 221, 227 and 165, so none wraps.
        for (int x = 0; x < 12; ++x)
            row.insert(row.end(), {uint8_t(x * 20 + 1), uint8_t(y * 15 + 2), uint8_t(x * y)});
        rows.push_back(row);
    }
    return rows;
}

// The cross with `before` between IHDR and IDAT and `after` between IDAT and IEND.
Bytes CrossWith(const std::vector<PngChunk> &before, const std::vector<PngChunk> &after)
{
    PngFile f = Fields(12, 16, 8, 2, CrossRows(), before);
    f.afterData = after;
    return f.Build();
}

// zlib data of a few KB that inflates to 7.9 MB, just below what libpng
// would let one chunk inflate to.
const Bytes &Bomb()
{
    // Built on first use and kept, since three of the cases share it and compressing it each time
    // would be wasted work.
    static const Bytes bomb = imagefiles::Deflate(Bytes(7900000, 0));
    return bomb;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes &part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The chunks of a case must neither change the picture nor cost memory, wherever they stand in the
// file.
struct SkippedChunkCase {
    const char *name;
    std::vector<PngChunk> chunks; // each put in the file `copies` times
    int copies;
};

std::vector<SkippedChunkCase> SkippedChunkCases()
{
    // The keyword with its closing zero opens the zTXt, iTXt, tEXt and iCCP data alike; in iCCP it
    // serves as the profile name.
    const Bytes key = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
    // 262144 bytes, so 16 copies come to 4 MB that would show in the count if they were kept.
    const Bytes quarterMegabyte(1 << 18, 'x');
    // The bytes between keyword and compressed data follow each chunk's layout: one method byte
    // for zTXt and iCCP; for iTXt a flag of 1, the method, and two empty strings. The chunks are
    // thus well formed, and 40 of them would inflate to 316 MB if libpng were to handle them.
    return {
        {"zTXt", {{"zTXt", Concat({key, {0}, Bomb()})}}, 40},
        {"iTXt", {{"iTXt", Concat({key, {1, 0, 0, 0}, Bomb()})}}, 40},
        {"iCCP", {{"iCCP", Concat({key, {0}, Bomb()})}}, 40},
        {"tEXt", {{"tEXt", Concat({key, quarterMegabyte})}}, 16},
        {"eXIf", {{"eXIf", Concat({{'M', 'M', 0, 42}, quarterMegabyte})}}, 16},
        {"unknown", {{"blOb", quarterMegabyte}}, 16},
        {"colour",
         {{"gAMA", {0, 0, 0x3D, 0x09}},
          {"sBIT", {3, 3, 3}},
          {"sRGB", {0}},
          {"cHRM", Bytes(32, 1)},
          {"bKGD", {0, 255, 0, 0, 0, 0}},
          {"pHYs", Bytes(9, 1)}},
         1},
    };
}

void PrintTo(const SkippedChunkCase &c, std::ostream *os) { *os << c.name; }

class PngSkippedChunks : public testing::TestWithParam<SkippedChunkCase> {
  protected:
    // Appends the whole list of the case once for each copy, keeping its order.
    std::vector<PngChunk> Repeated() const
    {
        std::vector<PngChunk> chunks;
        for (int i = 0; i < GetParam().copies; ++i)
            chunks.insert(chunks.end(), GetParam().chunks.begin(), GetParam().chunks.end());
        return chunks;
    }

    // Loads the file; the pixels must be those of the bare cross, and libpng
    // may have taken no more memory than for the bare cross.
    void ExpectBareCrossCost(const Bytes &png)
    {
        // Measured once, by the first test that gets here, and then shared by all cases. The bare
        // file holds the same pixels, so whatever a case costs beyond this comes from its extra
        // chunks.
        static const long long bareCost = [] {
            const long long before = PNGBytesAllocated();
            EXPECT_TRUE(LoadBytes(CrossWith({}, {})));
            return PNGBytesAllocated() - before;
        }();
        Bytes expected;
        for (const Bytes &row : CrossRows())
            expected.insert(expected.end(), row.begin(), row.end());

        // The counter adds up every block requested and subtracts nothing when one is freed, so
        // the difference is the total taken by this load. Even a block that was released straight
        // away would show.
        const long long before = PNGBytesAllocated();
        PPixmap p = LoadBytes(png);
        const long long cost = PNGBytesAllocated() - before;
        ASSERT_TRUE(p);
        EXPECT_EQ(p->format, FMT_RGB888);
        EXPECT_EQ(TightPixels(p), expected);
        EXPECT_LE(cost, bareCost) << "libpng took memory for chunks that change no pixel";
    }
};

// Chunks in this place are met on the way to the image data, before any row is decoded.
TEST_P(PngSkippedChunks, BeforeThePixelsCostNothing) { ExpectBareCrossCost(CrossWith(Repeated(), {})); }

// The same chunks behind the image data, where the pixels are already complete but the end of the
// file has not been reached.
TEST_P(PngSkippedChunks, AfterThePixelsCostNothing) { ExpectBareCrossCost(CrossWith({}, Repeated())); }

TEST_P(PngSkippedChunks, ADamagedCrcDoesNotMatter)
{
    // A copy of the list, used once and not repeated, because one damaged chunk is enough to show
    // whether the CRC of a skipped chunk can refuse the file.
    std::vector<PngChunk> chunks = GetParam().chunks;
    chunks[0].crcFlip = 0xFF000000; // the first byte of the first chunk's CRC
    ExpectBareCrossCost(CrossWith(chunks, {}));
}

INSTANTIATE_TEST_SUITE_P(Chunks, PngSkippedChunks, testing::ValuesIn(SkippedChunkCases()),
                         [](const testing::TestParamInfo<SkippedChunkCase> &info) {
                             return info.param.name;
                         });

TEST(PngReader, HighlyCompressedImageWithinDeflateLimitsLoads)
{
    // Four million zero pixels and 1000 filter bytes shrink to less than 8000 bytes, more than
    // 500:1. Deflate can reach about 1032:1, so the check of file length against image size must
    // leave room for such files.
    const int width = 4000, height = 1000;
    const Bytes png = Fields(width, height, 8, 0, std::vector<Bytes>(height, Bytes(width, 0))).Build();
    ASSERT_LT(png.size(), 8000u); // far past 100:1
    PPixmap p = LoadBytes(png);
    ASSERT_TRUE(p);
    const Bytes pixels = TightPixels(p);
    // Comparing the count with 4000000 shows that the last rows were decoded as well.
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0), width * height);
}

TEST(PngReader, StreamOfUnknownSizeStillLoads)
{
    // This stream gives its size as 0 and its position as -1. The reader must not take that to
    // mean that no bytes are left for the image.
    const Bytes png = Fields(2, 1, 8, 4, {{200, 50, 9, 8}}).Build();
    PPixmap p = LoadPixmapPNG(TUnseekableStream::Create(png));
    ASSERT_TRUE(p);
    EXPECT_EQ(TightPixels(p), (Bytes{200, 200, 200, 50, 9, 9, 9, 8}));
}

// Stands in for the next reader of the chain: it accepts anything and notes
// where the stream stood and what it found there.
class TProbeLoader : public TPixmapLoader {
  public:
    PPixmap LoadPixmap(const PStream &stream) override
    {
        ++calls;
        pos = stream->Pos();
        // Room for one signature, so the test can check that the bytes found are the start of the
        // PNG and not some later part.
        first.resize(8);
        stream->ReadBytes(first.data(), 8);
        // The PNG reader's cases above expect no FMT_A8 image, so this format marks a pixmap as
        // coming from here.
        return TPixmap::Create(1, 1, FMT_A8, 4);
    }
    int calls = 0;
    // A start value that differs from any real position and from the -1 of a stream that has none.
    int pos = -2;
    pngtest::Bytes first;
};

TEST(PngReader, ThroughTheChainRefusalsLeaveTheStreamToTheNextReader)
{
    auto probe = std::make_shared<TProbeLoader>();
    RegisterPixmapLoader(probe);
    // Registered last and therefore asked first, which puts the probe behind it.
    RegisterPixmapLoader(std::make_shared<TPixmapLoaderPNG>());

    const Bytes good = Fields(1, 1, 8, 0, {{5}}).Build();
    // The last 12 bytes are the end chunk, so dropping 20 also cuts 8 bytes from IDAT. The PNG
    // reader recognises the file, reads on and then runs out.
    const Bytes cut(good.begin(), good.end() - 20);
    // Three bytes in front make the start of the image differ from the start of the stream.
    const Bytes prefix = {1, 2, 3};
    Bytes withPrefix = prefix;
    withPrefix.insert(withPrefix.end(), cut.begin(), cut.end());
    auto stream = TMemoryStream::Create(withPrefix);
    stream->Seek(3);
    PPixmap p = LoadPixmap(stream);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->format, FMT_A8); // the probe's
    // The PNG reader had moved well past this point, so the chain must have gone back to 3 before
    // asking the probe.
    EXPECT_EQ(probe->pos, 3);
    EXPECT_EQ(probe->first, kPngSignature);
    // The caller's stream is still open and usable.
    EXPECT_EQ(stream->Seek(0), 0);
    EXPECT_EQ(stream->ReadByte(), 1);

    PPixmap png = LoadPixmap(TMemoryStream::Create(good));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->format, FMT_I8);
    // Still the one call from the cut-off file: a PNG that loads does not reach the next reader.
    EXPECT_EQ(probe->calls, 1);
}

TEST(PngReader, InitRegistersOneLoaderOnce)
{
    InitPNGCodec();
    // Kept to compare by pointer below: a second registration would put a new object at the head,
    // even though it would be of the same type.
    const PPixmapLoader head = PixmapLoaderChainHead();
    EXPECT_TRUE(std::dynamic_pointer_cast<TPixmapLoaderPNG>(head));
    InitPNGCodec();
    EXPECT_EQ(PixmapLoaderChainHead(), head);
}

} // namespace
