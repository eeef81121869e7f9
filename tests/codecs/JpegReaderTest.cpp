// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "codecs/JpegReader.h"
#include "codecs/ReaderTestSupport.h"
#include "stream/MemoryStream.h"
#include "tests/fixtures/JpegFiles.h"

using namespace cubestrip;

using imagefiles::JpegColours;
using imagefiles::JpegFile;

namespace {

PPixmap LoadBytes(const Bytes &jpeg) { return LoadPixmapJPEG(TMemoryStream::Create(jpeg)); }

// Colour that changes fast enough to show any smeared or shifted block, with
// a flat corner.
void Pattern(int x, int y, uint8_t rgb[3])
{
    const bool flat = x < 4 && y < 4;
    rgb[0] = flat ? 40 : uint8_t(x * 29 + y * 7);
    rgb[1] = flat ? 200 : uint8_t((x * 13) ^ (y * 31));
    rgb[2] = flat ? 90 : uint8_t(255 - x * 5 - y * 17);
}

JpegFile Colour(int width, int height, int h, int v)
{
    JpegFile f = imagefiles::RgbJpeg(width, height, Pattern);
    f.hSampling = h;
    f.vSampling = v;
    return f;
}

JpegFile Grey(int width, int height)
{
    JpegFile f;
    f.width = width;
    f.height = height;
    f.colours = JpegColours::Grey;
    for (int y = 0; y < height; ++y) {
        Bytes row;
        for (int x = 0; x < width; ++x)
            row.push_back(uint8_t(x * 37 + y * 11));
        f.rows.push_back(row);
    }
    return f;
}

Bytes Encoded(const JpegFile &f)
{
    Bytes file = f.Encode();
    EXPECT_FALSE(file.empty()) << "libjpeg refused the fixture's settings";
    return file;
}

// The case of a file whose pixels are libjpeg's own default decode of it.
DecodeCase AsDecoded(const std::string &name, const Bytes &file)
{
    const imagefiles::JpegDecode decode = imagefiles::DecodeJpeg(file);
    const int format = decode.components == 1 ? FMT_I8 : FMT_RGB888;
    return {name, file, decode.width, decode.height, format, decode.rows};
}

std::vector<DecodeCase> DecodeCases()
{
    JpegFile progressive = Colour(33, 20, 2, 2);
    progressive.progressive = true;
    JpegFile arithmetic = Colour(21, 13, 2, 2);
    arithmetic.arithmetic = true;
    JpegFile arithmeticProgressive = Colour(18, 30, 2, 1);
    arithmeticProgressive.arithmetic = arithmeticProgressive.progressive = true;
    JpegFile restarts = Colour(40, 48, 2, 2);
    restarts.restartRows = 1;
    JpegFile rgb = Colour(11, 9, 1, 1);
    rgb.colours = JpegColours::Rgb;
    JpegFile greyProgressive = Grey(23, 17);
    greyProgressive.progressive = true;

    // A flat mid grey at quality 100 keeps only the DC terms, which hold it
    // exactly; so does an 8 x 8 grey block of one value.
    JpegFile flat =
        imagefiles::RgbJpeg(9, 10, [](int, int, uint8_t rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 100; });
    flat.quality = 100;
    flat.hSampling = flat.vSampling = 1;
    JpegFile block = Grey(8, 8);
    block.quality = 100;
    for (Bytes &row : block.rows)
        row.assign(8, 201);

    std::vector<DecodeCase> cases = {
        {"FlatColourQuality100", Encoded(flat), 9, 10, FMT_RGB888, Rows(10, Fill(27, 100))},
        {"FlatGreyQuality100", Encoded(block), 8, 8, FMT_I8, Rows(8, Fill(8, 201))},
        AsDecoded("Grey", Encoded(Grey(13, 7))),
        AsDecoded("Colour444", Encoded(Colour(16, 16, 1, 1))),
        AsDecoded("Colour420OddSize", Encoded(Colour(17, 11, 2, 2))),
        AsDecoded("Colour422OddSize", Encoded(Colour(19, 9, 2, 1))),
        AsDecoded("OnePixel", Encoded(Colour(1, 1, 2, 2))),
        AsDecoded("Progressive", Encoded(progressive)),
        AsDecoded("GreyProgressive", Encoded(greyProgressive)),
        AsDecoded("Arithmetic", Encoded(arithmetic)),
        AsDecoded("ArithmeticProgressive", Encoded(arithmeticProgressive)),
        AsDecoded("RestartMarkers", Encoded(restarts)),
        AsDecoded("StoredAsRgb", Encoded(rgb)),
    };
    return cases;
}

class JpegDecodes : public testing::TestWithParam<DecodeCase> {};

TEST_P(JpegDecodes, AsLibjpegDecodesByDefault)
{
    const DecodeCase &c = GetParam();
    const imagefiles::JpegDecode oracle = imagefiles::DecodeJpeg(c.file);
    ASSERT_EQ(oracle.error, "");
    ASSERT_EQ(oracle.warnings, 0);
    ExpectDecoded(LoadBytes(c.file), c);
}

// Through the chain, from a stream that cannot tell its size, and probed.
TEST_P(JpegDecodes, ThroughTheChainAndFromAPipe)
{
    const DecodeCase &c = GetParam();
    ExpectDecoded(LoadPixmap(TMemoryStream::Create(c.file)), c);
    ExpectDecoded(LoadPixmapJPEG(std::make_shared<TUnsizedStream>(c.file)), c);
    TPixmapLoaderJPEG loader;
    ExpectProbe(loader, c.file, 1, c.width, c.height);
}

INSTANTIATE_TEST_SUITE_P(Files, JpegDecodes, testing::ValuesIn(DecodeCases()), CaseName());

// The file with its frame header's precision, height and width set.
Bytes WithFrame(Bytes file, int precision, int height, int width)
{
    const size_t at = imagefiles::JpegFrameHeader(file);
    EXPECT_NE(at, 0u);
    file[at] = uint8_t(precision);
    file[at + 1] = uint8_t(height >> 8);
    file[at + 2] = uint8_t(height);
    file[at + 3] = uint8_t(width >> 8);
    file[at + 4] = uint8_t(width);
    return file;
}

Bytes Cut(const Bytes &file, size_t size) { return Bytes(file.begin(), file.begin() + size); }

std::vector<RefuseCase> RefuseCases()
{
    JpegFile cmyk = Colour(16, 16, 1, 1);
    cmyk.colours = JpegColours::Cmyk;
    for (Bytes &row : cmyk.rows)
        row.resize(16 * 4, 7);
    JpegFile ycck = cmyk;
    ycck.colours = JpegColours::Ycck;

    const Bytes good = Encoded(Colour(40, 48, 2, 2));
    const size_t scan = imagefiles::JpegScanData(good);
    EXPECT_GT(scan, 0u);
    // A marker's first byte in the middle of the entropy data: libjpeg warns
    // and would go on with grey blocks.
    Bytes flipped = good;
    flipped[scan + (good.size() - scan) / 2] = 0xFF;
    flipped[scan + (good.size() - scan) / 2 + 1] = 0xC9;

    JpegFile manyScans = Grey(8, 8);
    manyScans.scanEveryBit = true;

    const std::string endsEarly = "JPEG data ends early";
    return {
        {"Cmyk", Encoded(cmyk), "CMYK JPEG is not supported"},
        {"Ycck", Encoded(ycck), "CMYK JPEG is not supported"},
        {"TwelveBit", WithFrame(good, 12, 48, 40), "JPEG of 12-bit samples is not supported"},
        {"WiderThanLibjpeg", WithFrame(good, 8, 48, 65501),
         "JPEG image of 65501 x 48 pixels is beyond 65500 a side"},
        {"NoHeight", WithFrame(good, 8, 0, 40),
         "JPEG data is not valid (Empty JPEG image (DNL not supported))"},
        {"SoiAlone", Cut(good, 2), ""},
        {"CutAfterSoi", Cut(good, 3), endsEarly},
        {"CutInTheFrameHeader", Cut(good, imagefiles::JpegFrameHeader(good) + 3), endsEarly},
        {"CutAtTheScan", Cut(good, scan), endsEarly},
        {"CutInTheScan", Cut(good, scan + (good.size() - scan) / 2), endsEarly},
        {"CutBeforeEoi", Cut(good, good.size() - 2), endsEarly},
        {"MarkerInTheScan", flipped,
         "JPEG data is damaged (Corrupt JPEG data: premature end of data segment)"},
        {"FiveHundredAndFiveScans", Encoded(manyScans), "JPEG has more than 500 scans"},
        {"NotAJpeg", Bytes{0xFF, 0xD8, 0xFE, 0, 0, 0}, ""},
    };
}

class JpegRefusals : public testing::TestWithParam<RefuseCase> {};

// Only the scan limit is the reader's own: libjpeg itself takes that file.
TEST(JpegReader, TheFileOfManyScansIsOneLibjpegDecodes)
{
    JpegFile manyScans = Grey(8, 8);
    manyScans.scanEveryBit = true;
    const imagefiles::JpegDecode oracle = imagefiles::DecodeJpeg(Encoded(manyScans));
    EXPECT_EQ(oracle.error, "");
    EXPECT_EQ(oracle.warnings, 0);
    EXPECT_EQ(oracle.rows.size(), 8u);
}

TEST_P(JpegRefusals, WithTheirReason)
{
    const RefuseCase &c = GetParam();
    EXPECT_EQ(RefusalReason([&] { return LoadBytes(c.file); }), c.reason);
    EXPECT_EQ(RefusalReason([&] { return LoadPixmap(TMemoryStream::Create(c.file)); }),
              c.reason.empty() ? "is not recognised as a BMP, TGA, PNG or JPEG image" : c.reason);
}

INSTANTIATE_TEST_SUITE_P(Files, JpegRefusals, testing::ValuesIn(RefuseCases()), CaseName());

// A header that declares more than its file can hold is refused before any
// pixel memory is taken: every block of a Huffman-coded scan takes a bit.
TEST(JpegReader, RefusesAHugeImageInATinyFileBeforeAllocating)
{
    const Bytes small = Encoded(Grey(16, 16));
    const Bytes huge = WithFrame(small, 8, 60000, 60000);
    ExpectRefusedBeforeAllocating([&] { return LoadBytes(huge); });
    EXPECT_EQ(RefusalReason([&] { return LoadBytes(huge); }),
              "JPEG image of 60000 x 60000 pixels cannot come from the " +
                  std::to_string(small.size() - imagefiles::JpegScanData(small)) + " bytes left in the file");
    TPixmapLoaderJPEG loader;
    ExpectProbe(loader, huge, 0);
}

// Hands out the file, then raises from Read what fail raises: inside libjpeg,
// whose frames no exception may cross.
template <class Fail> class TFailingStream : public TMemoryStream {
  public:
    explicit TFailingStream(Fail fail) : _fail(fail) {}
    static std::shared_ptr<TFailingStream> Create(const ::Bytes &bytes, Fail fail)
    {
        auto stream = std::make_shared<TFailingStream>(fail);
        stream->TMemoryStream::Write(bytes.data(), int(bytes.size()));
        stream->Seek(0);
        return stream;
    }
    int Read(void *buf, int count) override
    {
        if (Pos() > 0) // past the signature, once libjpeg reads
            _fail();
        return TMemoryStream::Read(buf, count);
    }

  private:
    Fail _fail;
};

TEST(JpegReader, ExceptionsFromTheStreamReachTheCallerUnchanged)
{
    const Bytes good = Encoded(Grey(16, 16));
    auto runtime = [] { throw TRuntimeException(std::string_view("disk gone")); };
    try {
        LoadPixmapJPEG(TFailingStream<decltype(runtime)>::Create(good, runtime));
        ADD_FAILURE() << "nothing raised";
    } catch (const TRuntimeException &e) {
        EXPECT_EQ(e.Message(), u"disk gone");
    }
    auto plain = [] { throw 42; };
    EXPECT_THROW(LoadPixmapJPEG(TFailingStream<decltype(plain)>::Create(good, plain)), int);
    // A short read is the reader's refusal, and the chain's cue for the next.
    auto shortRead = [] { throw TStreamReadException(); };
    EXPECT_EQ(RefusalReason([&] {
                  return LoadPixmapJPEG(TFailingStream<decltype(shortRead)>::Create(good, shortRead));
              }),
              "JPEG data ends early");
}

} // namespace
