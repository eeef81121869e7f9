// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ProgramRunner.h"
#include "SaveFaults.h"
#include "TestPlatform.h"
#include "TestSupport.h"
#include "codecs/PngGlue.h"
#include "codecs/PngReader.h"
#include "codecs/PngTestSupport.h"
#include "codecs/PngWriter.h"
#include "runtime/Progress.h"
#include "stream/MemoryStream.h"

using namespace cubestrip;

using namespace pngtest;
namespace fs = std::filesystem;

namespace {

// --- libpng used directly, as the outside judge of what the writer makes ---

void Collect(png_structp png, png_bytep data, png_size_t length) noexcept
{
    // An exception may not unwind through libpng's C frames, so a failed insert is caught here and
    // turned into a flag. The png_error call comes after the handler has ended because it jumps
    // away and does not return.
    bool failed = false;
    try {
        auto *out = static_cast<Bytes *>(png_get_io_ptr(png));
        out->insert(out->end(), data, data + length);
    } catch (...) {
        failed = true;
    }
    if (failed)
        png_error(png, "out of memory");
}

// A vector has nothing to flush. Passing null instead would make libpng install its stdio flush,
// which takes the io pointer for a FILE.
void NoFlush(png_structp) {}

// The file libpng makes from these rows at this level with nothing else set.
// libpng's error path jumps back into this frame, so it holds plain data only.
bool WriteReference(Bytes *out, png_uint_32 width, png_uint_32 height, int colorType, int level,
                    png_bytepp rows)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // Two ways lead into this block: the info struct could not be made, or libpng jumped back here
    // after an error in a call below. The destroy call accepts a null info, so both share the
    // cleanup.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, Collect, NoFlush);
    // Filters, window size and strategy stay at libpng's defaults, so a byte-for-byte match with
    // the writer's output also pins those settings, not just the pixels.
    png_set_compression_level(png, level);
    png_set_IHDR(png, info, width, height, 8, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // libpng keeps these row pointers without copying the pixels, so the caller's rows must stay
    // alive until png_write_png has returned.
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Builds the expected file for tightly packed pixels. The vectors live in this frame, not in
// WriteReference, so libpng's jump skips no destructor. The copy supplies the writable row
// pointers libpng asks for. With width 5 and 3 bytes per pixel, row 2 starts at byte 30.
Bytes Reference(const Bytes &tight, int width, int height, int colorType, int bytesPerPixel, int level)
{
    Bytes copy = tight;
    std::vector<png_bytep> rows;
    for (int y = 0; y < height; ++y)
        rows.push_back(copy.data() + size_t(y) * width * bytesPerPixel);
    Bytes out;
    EXPECT_TRUE(WriteReference(&out, width, height, colorType, level, rows.data()));
    return out;
}

// The -1 defaults match no valid header value, so a file too short to decode fails the comparisons
// instead of passing as depth or colour type 0.
struct Decoded {
    int depth = -1, colorType = -1, interlace = -1;
    uint32_t width = 0, height = 0;
    Bytes pixels;
};

// IHDR read off the bytes; pixels through libpng's simplified reader in the
// file's own layout.
Decoded Decode(const Bytes &png)
{
    Decoded d;
    // The signature takes 8 bytes and the IHDR chunk 25: length 4, type 4, data 13, CRC 4. The
    // data therefore starts at byte 16, which puts width at 16, height at 20, depth at 24, colour
    // type at 25 and interlace at 28.
    if (png.size() < 33)
        return d;
    d.width = GetU32(png, 16);
    d.height = GetU32(png, 20);
    d.depth = png[24];
    d.colorType = png[25];
    d.interlace = png[28];
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // If libpng rejects the file, the header fields read so far are still returned and the pixels
    // stay empty, so a test can tell which part went wrong.
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
        return d;
    // The format must be set between the begin and finish calls, and before PNG_IMAGE_SIZE, which
    // works out the buffer size from it. Asking for the file's own channels keeps libpng from
    // converting the samples.
    image.format = d.colorType == 0 ? PNG_FORMAT_GRAY : d.colorType == 2 ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
    d.pixels.resize(PNG_IMAGE_SIZE(image));
    // Row stride 0 means tightly packed rows, which is the layout TightPixels and the expected
    // values use. A failed read may have filled part of the buffer, so it is cleared.
    if (!png_image_finish_read(&image, nullptr, d.pixels.data(), 0, nullptr))
        d.pixels.clear();
    return d;
}

// --- fixtures ---

PPixmap MakePixmap(int width, int height, int format, const Bytes &tight)
{
    PPixmap p = TPixmap::Create(width, height, format, 4);
    const int rowBytes = width * BytesPerPixel(format);
    // Rows are placed through PixelPtr one at a time, so the source can be tight whatever distance
    // the pixmap keeps between its rows.
    for (int y = 0; y < height; ++y)
        std::copy_n(tight.begin() + size_t(y) * rowBytes, rowBytes, p->PixelPtr(0, y));
    return p;
}

// Bytes with enough variety that compression levels make different files.
Bytes Pattern(size_t count)
{
    Bytes out(count);
    uint32_t seed = 12345;
    // Every seventh byte comes from a fixed-seed generator and the others follow a slow ramp:
    // indexes 1 to 6 give 0, 0, 1, 1, 1, 2. The ramp compresses and the scattered bytes disturb
    // it. The same count gives the same bytes on every run.
    for (size_t i = 0; i < count; ++i) {
        seed = seed * 1103515245 + 12345;
        out[i] = uint8_t((i % 7 == 0) ? seed >> 16 : i / 3);
    }
    return out;
}

// A failed save is recorded but does not stop the test, so the caller still gets whatever bytes
// reached the stream.
Bytes SaveToMemory(const PPixmap &p, int level)
{
    auto stream = TMemoryStream::Create();
    EXPECT_EQ(SavePixmapPNG(p, stream, level), 1);
    return stream->Bytes();
}

// Stands for a caller's own stream whose device fails at the first write, with a message the test
// can recognise when it comes back out of the save.
class TThrowingStream : public TMemoryStream {
  public:
    int Write(const void *, int) override { throw TRuntimeException(std::string_view("device gone")); }
};

// --- the format table ---

struct FormatCase {
    // Also becomes the test's name suffix, so it must be unique and hold just letters, digits or
    // underscores.
    const char *name;
    int format;
    Bytes pixels; // 2 x 1, as the pixmap holds them
    // The colour type number from the PNG header: 0 for grey, 2 for RGB, 6 for RGBA.
    int colorType;
    Bytes stored; // as the PNG must hold them
};

// GoogleTest finds this by argument lookup and prints the case by name; otherwise it would dump
// the struct's raw bytes.
void PrintTo(const FormatCase &c, std::ostream *os) { *os << c.name; }

class PngFormatTable : public testing::TestWithParam<FormatCase> {};

TEST_P(PngFormatTable, StoresThePixelsInPngOrder)
{
    const FormatCase &c = GetParam();
    PPixmap p = MakePixmap(2, 1, c.format, c.pixels);
    const Decoded d = Decode(SaveToMemory(p, 5));
    EXPECT_EQ(d.width, 2u);
    EXPECT_EQ(d.height, 1u);
    EXPECT_EQ(d.depth, 8);
    EXPECT_EQ(d.colorType, c.colorType);
    EXPECT_EQ(d.interlace, 0);
    EXPECT_EQ(d.pixels, c.stored);
    // Several formats need their channels reordered or widened for PNG. This shows that the
    // conversion does not happen in the caller's own pixels.
    EXPECT_EQ(TightPixels(p), c.pixels) << "the caller's pixmap changed";
    EXPECT_EQ(p->format, c.format);
}

// I8 is stored as one grey channel, while the other one-byte formats become RGBA. A8 value 7 turns
// into white with alpha 7, R8 into opaque red 7, 0, 0, 255, and L8 into opaque grey 7, 7, 7, 255.
// The BGR formats swap the first and third bytes and leave alpha in place.
INSTANTIATE_TEST_SUITE_P(
    Formats, PngFormatTable,
    testing::Values(
        FormatCase{"I8", FMT_I8, {0, 200}, 0, {0, 200}},
        FormatCase{"RGB888", FMT_RGB888, {10, 20, 30, 1, 2, 3}, 2, {10, 20, 30, 1, 2, 3}},
        FormatCase{"BGR888", FMT_BGR888, {10, 20, 30, 1, 2, 3}, 2, {30, 20, 10, 3, 2, 1}},
        FormatCase{"RGBA8888", FMT_RGBA8888, {10, 20, 30, 40, 1, 2, 3, 4}, 6, {10, 20, 30, 40, 1, 2, 3, 4}},
        FormatCase{"BGRA8888", FMT_BGRA8888, {10, 20, 30, 40, 1, 2, 3, 4}, 6, {30, 20, 10, 40, 3, 2, 1, 4}},
        FormatCase{"A8", FMT_A8, {7, 250}, 6, {255, 255, 255, 7, 255, 255, 255, 250}},
        FormatCase{"R8", FMT_R8, {7, 250}, 6, {7, 0, 0, 255, 250, 0, 0, 255}},
        FormatCase{"L8", FMT_L8, {7, 250}, 6, {7, 7, 7, 255, 250, 250, 250, 255}}),
    [](const testing::TestParamInfo<FormatCase> &info) { return info.param.name; });

// --- the encoder settings and the file's make-up ---

TEST(PngWriter, CompressionLevelIsClampedToZeroToNine)
{
    const int width = 64, height = 16;
    const Bytes pixels = Pattern(size_t(width) * height * 3);
    const PPixmap p = MakePixmap(width, height, FMT_RGB888, pixels);
    const Bytes level0 = Reference(pixels, width, height, PNG_COLOR_TYPE_RGB, 3, 0);
    const Bytes level5 = Reference(pixels, width, height, PNG_COLOR_TYPE_RGB, 3, 5);
    const Bytes level9 = Reference(pixels, width, height, PNG_COLOR_TYPE_RGB, 3, 9);
    // If the two ends of the range gave the same file, the comparisons below could not tell which
    // level was used.
    ASSERT_NE(level0, level9);
    EXPECT_EQ(SavePixmapPNG(p, TMemoryStream::Create(), 0), 1);
    // zlib reads -1 as a request for its default level, so this shows that the writer clamps it to
    // 0 before libpng sees it.
    EXPECT_EQ(SaveToMemory(p, -1), level0);
    EXPECT_EQ(SaveToMemory(p, -1000), level0);
    EXPECT_EQ(SaveToMemory(p, 0), level0);
    EXPECT_EQ(SaveToMemory(p, 5), level5);
    EXPECT_EQ(SaveToMemory(p, 9), level9);
    EXPECT_EQ(SaveToMemory(p, 10), level9);
}

TEST(PngWriter, RowPaddingNeverReachesTheFile)
{
    // Five RGB pixels fill 15 bytes, so a pitch of 23 leaves 8 padding bytes of 0xEE after each
    // row.
    const int width = 5, height = 3, tightPitch = 15, paddedPitch = 23;
    const Bytes pixels = Pattern(size_t(tightPitch) * height);
    Bytes tight = pixels;
    Bytes padded(size_t(paddedPitch) * height, 0xEE);
    for (int y = 0; y < height; ++y)
        std::copy_n(pixels.begin() + y * tightPitch, tightPitch, padded.begin() + y * paddedPitch);
    const Bytes a =
        SaveToMemory(TPixmap::CreateStatic(tight.data(), width, height, tightPitch, FMT_RGB888), 6);
    const Bytes b =
        SaveToMemory(TPixmap::CreateStatic(padded.data(), width, height, paddedPitch, FMT_RGB888), 6);
    EXPECT_EQ(a, b);
    // Equal files alone would not show that the pixels are right, so the padded one is also
    // decoded and compared with the source.
    EXPECT_EQ(Decode(b).pixels, pixels);
}

TEST(PngWriter, FileHoldsOnlyIhdrIdatAndIend)
{
    // 240000 bytes of pixels at the fastest level are meant to overflow a single IDAT chunk, so
    // the loop below has several to check.
    const int width = 300, height = 200;
    const Bytes pixels = Pattern(size_t(width) * height * 4);
    const Bytes png = SaveToMemory(MakePixmap(width, height, FMT_RGBA8888, pixels), 1);
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(Bytes(png.begin(), png.begin() + 8), imagefiles::kPngSignature);
    bool crcOk = false;
    const std::vector<std::string> types = ChunkTypes(png, &crcOk);
    EXPECT_TRUE(crcOk);
    // ChunkTypes returns an empty list for broken framing, so this must stop the test before front
    // and back are called. Four is IHDR, two IDAT chunks and IEND.
    ASSERT_GE(types.size(), 4u) << "expected several IDAT chunks for this size";
    EXPECT_EQ(types.front(), "IHDR");
    EXPECT_EQ(types.back(), "IEND");
    for (size_t i = 1; i + 1 < types.size(); ++i)
        EXPECT_EQ(types[i], "IDAT") << "chunk " << i;
    imagefiles::PngFile expected;
    expected.width = width;
    expected.height = height;
    expected.colourType = 6;
    // The 13 data bytes of IHDR, at 16 to 28, without the chunk's length, type and CRC.
    const Bytes ihdr(png.begin() + 16, png.begin() + 29);
    EXPECT_EQ(ihdr, expected.Header().data);
    EXPECT_EQ(Decode(png).pixels, pixels);
}

// --- failures and the target file ---

struct RefusedCase {
    const char *name;
    int width, height;
};

void PrintTo(const RefusedCase &c, std::ostream *os) { *os << c.name; }

class PngRefusedSize : public testing::TestWithParam<RefusedCase> {};

TEST_P(PngRefusedSize, ReturnsZeroAndLeavesNoFileBehind)
{
    const RefusedCase &c = GetParam();
    PPixmap p = TPixmap::Create(c.width, c.height, FMT_I8, 4);
    TempDir dir;
    const std::string target = dir.File("out.png");

    // The first save has no target yet, so an empty folder afterwards shows that neither the
    // target nor a temporary was left. The second save checks the same failure against an existing
    // file.
    EXPECT_EQ(SavePixmapPNG(p, target, 5), 0);
    EXPECT_EQ(Utf8FromString(LastSaveFailure()), "the PNG encoder refused the image");
    EXPECT_TRUE(FolderEntries(dir.Path()).empty());

    const Bytes old = {'o', 'l', 'd'};
    WriteFileBytes(target, old);
    EXPECT_EQ(SavePixmapPNG(p, target, 5), 0);
    EXPECT_EQ(ReadFileBytes(target), old);
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"out.png"});

    // libpng refuses in the header, before writing a byte.
    auto stream = TMemoryStream::Create();
    EXPECT_EQ(SavePixmapPNG(p, stream, 5), 0);
    EXPECT_TRUE(stream->Bytes().empty());
    // The test's own pointer must be the last one left, even when the save fails.
    EXPECT_EQ(stream.use_count(), 1) << "the writer kept the stream";
}

// PNG does not allow a zero dimension, and libpng's default limit for the width is 1000000, so the
// last case is one pixel too wide.
INSTANTIATE_TEST_SUITE_P(Sizes, PngRefusedSize,
                         testing::Values(RefusedCase{"width0", 0, 3}, RefusedCase{"height0", 3, 0},
                                         RefusedCase{"width1000001", 1000001, 1}),
                         [](const testing::TestParamInfo<RefusedCase> &info) { return info.param.name; });

// Memory libpng or zlib cannot have fails the save with that reason,
// whichever of their blocks it is, and the old file stays.
TEST(PngWriter, MemoryThatRunsOutInsideLibpngIsTheReason)
{
    TempDir dir;
    const std::string target = dir.File("out.png");
    const Bytes old = {'o', 'l', 'd'};
    WriteFileBytes(target, old);
    const Bytes pixels = Pattern(4 * 4 * 3);
    const PPixmap p = MakePixmap(4, 4, FMT_RGB888, pixels);
    // Static, so that the lambda below can use it without a capture.
    static int granted;
    // Each round grants one more allocation than the last and refuses the rest. With blocks at 2,
    // the first two requests succeed and the third fails. The failure point thus moves through the
    // save until nothing is refused.
    for (int blocks = 0;; ++blocks) {
        SCOPED_TRACE(blocks);
        ASSERT_LT(blocks, 100) << "the save never succeeded";
        granted = blocks;
        const TPNGAllocationObserver before =
            SetPNGAllocationObserver([](png_alloc_size_t) { return granted-- > 0; });
        const int saved = SavePixmapPNG(p, target, 5);
        // Put back before any check runs, so an assertion that leaves the test cannot leave the
        // counting observer installed.
        SetPNGAllocationObserver(before);
        if (saved) {
            // Needing at least three grants shows that the allocations do pass through the
            // observer and that the earlier rounds really met a refusal.
            EXPECT_GT(blocks, 2);
            EXPECT_EQ(ReadFileBytes(target), Reference(pixels, 4, 4, PNG_COLOR_TYPE_RGB, 3, 5));
            break;
        }
        EXPECT_EQ(Utf8FromString(LastSaveFailure()), "memory ran out while the PNG was encoded");
        EXPECT_EQ(ReadFileBytes(target), old);
        EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"out.png"});
    }
}

TEST(PngWriter, SuccessReplacesTheTargetWithACompleteFile)
{
    TempDir dir;
    const std::string target = dir.File("out.png");
    // Much longer than the new PNG, so writing over it in place without truncating would leave old
    // bytes at the end.
    WriteFileBytes(target, Bytes(5000, 0x55));
    fs::permissions(target, fs::perms(0604));
    const Bytes pixels = Pattern(4 * 4 * 3);
    const PPixmap p = MakePixmap(4, 4, FMT_RGB888, pixels);

    // With this mask a file created with 0666 would get 0640, and one created with 0604 would get
    // 0600. Neither equals the old mode, so the check below passes just when the mode is set
    // explicitly. The mask belongs to the whole process and is restored right after the save.
    const int oldMask = SetCreationMask(027);
    const int result = SavePixmapPNG(p, target, 5);
    if (oldMask >= 0)
        SetCreationMask(oldMask);

    EXPECT_EQ(result, 1);
    EXPECT_EQ(ReadFileBytes(target), Reference(pixels, 4, 4, PNG_COLOR_TYPE_RGB, 3, 5));
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"out.png"});
    if (HasPermissionBits()) {
        EXPECT_EQ(FileModeBits(target) & 0777, 0604) << "the old file's mode, whatever the umask";
    }
}

TEST(PngWriter, BackslashesInThePathSeparateFolders)
{
    TempDir dir;
    fs::create_directory(dir.Path() / "sub");
    const PPixmap p = MakePixmap(1, 1, FMT_I8, {9});
    EXPECT_EQ(SavePixmapPNG(p, dir.Path().string() + "\\sub\\out.png", 5), 1);
    // Where a backslash is an ordinary file name character, an unconverted path would make an
    // oddly named file in the outer folder, and this read would not find it.
    EXPECT_EQ(Decode(ReadFileBytes(dir.File("sub/out.png"))).pixels, Bytes{9});
    EXPECT_EQ(FolderEntries(dir.Path() / "sub"), std::vector<std::string>{"out.png"});
}

TEST(PngWriter, TargetsThatCannotBeOpenedGiveZeroAndCreateNothing)
{
    TempDir dir;
    const PPixmap p = MakePixmap(1, 1, FMT_I8, {9});
    EXPECT_EQ(SavePixmapPNG(p, dir.File("missing/out.png"), 5), 0);
    EXPECT_EQ(SavePixmapPNG(p, "noprotocol::" + dir.File("out.png"), 5), 0);
    EXPECT_EQ(SavePixmapPNG(p, "", 5), 0);
    // The missing parent folder must not have been created either.
    EXPECT_TRUE(FolderEntries(dir.Path()).empty());
}

TEST(PngWriter, OpenStreamGetsThePngAtItsPositionAndStaysOpen)
{
    auto stream = TMemoryStream::Create(Bytes{'H', 'E', 'L', 'L', 'O'});
    // The PNG's signature alone is longer than the three bytes after this position, so the old
    // tail is fully overwritten and just the first two letters remain.
    stream->Seek(2);
    const Bytes pixels = {1, 2, 3, 4};
    EXPECT_EQ(SavePixmapPNG(MakePixmap(2, 2, FMT_I8, pixels), stream, 5), 1);
    Bytes expected = {'H', 'E'};
    const Bytes png = Reference(pixels, 2, 2, PNG_COLOR_TYPE_GRAY, 1, 5);
    expected.insert(expected.end(), png.begin(), png.end());
    EXPECT_EQ(stream->Bytes(), expected);
    EXPECT_EQ(stream->Pos(), int(expected.size()));
    // Writing one more byte shows that the save did not close the stream.
    stream->WriteByte(7);
    EXPECT_EQ(stream->Bytes().back(), 7);
    EXPECT_EQ(stream.use_count(), 1) << "the writer kept the stream";
}

TEST(PngWriter, WriteFailuresPassThroughUnchanged)
{
    const PPixmap p = MakePixmap(16, 16, FMT_RGB888, Pattern(16 * 16 * 3));
    // In a PNG the signature ends at byte 8 and IHDR at byte 33, so as offsets these values fall
    // at the start, after the signature, inside IHDR and beyond it.
    for (int room : {0, 8, 20, 40, 200}) {
        SCOPED_TRACE(room);
        EXPECT_THROW(SavePixmapPNG(p, std::make_shared<TLimitedStream>(room), 5), TStreamWriteException);
    }
    // EXPECT_THROW checks just the type; catching by hand lets the test compare the message too.
    try {
        SavePixmapPNG(p, std::make_shared<TThrowingStream>(), 5);
        ADD_FAILURE() << "nothing raised";
    } catch (const TRuntimeException &e) {
        EXPECT_EQ(e.Message(), u"device gone");
    }
}

// Each save and load keeps its state to itself: a band source that loads
// its band from a PNG and saves PNGs of its own on the saving thread leaves
// the outer file, its progress and its (empty) failure reason as they are.
TEST(PngWriter, LoadsAndSavesInsideABandSourceLeaveTheSaveWhole)
{
    // Three bands of two rows, starting at y 0, 2 and 4. Each row is 12 bytes, so the band at y 2
    // covers bytes 24 to 47 of the pattern.
    constexpr int kWidth = 4, kHeight = 6, kBandRows = 2;
    const Bytes pixels = Pattern(kWidth * kHeight * 3);
    std::vector<std::pair<int64_t, int64_t>> reports;
    // Only the writing phase is kept. Inner and outer saves report to the same hook, so the list
    // records how they interleave.
    SetProgressHook([&](int phase, int64_t done, int64_t total) {
        if (phase == PROGRESS_WRITING)
            reports.emplace_back(done, total);
    });
    auto out = TMemoryStream::Create();
    const int saved = SaveBandsPNG(
        kWidth, kHeight, FMT_RGB888,
        [&](int y) {
            const Bytes rows(pixels.begin() + y * kWidth * 3, pixels.begin() + (y + kBandRows) * kWidth * 3);
            PPixmap band = LoadPixmapPNG(
                TMemoryStream::Create(Reference(rows, kWidth, kBandRows, PNG_COLOR_TYPE_RGB, 3, 5)));
            EXPECT_TRUE(band);
            if (band) {
                EXPECT_EQ(SavePixmapPNG(band, TMemoryStream::Create(), 5), 1);
                // This inner save fails on purpose, so the later check of LastSaveFailure can show
                // that its result does not stick to the outer save. It adds no entry to the
                // reports.
                EXPECT_EQ(SavePixmapPNG(band, TSource(""), 5), 0);
            }
            return band;
        },
        out, 5);
    // The hook refers to the local list of reports, so it has to be removed before the test
    // returns.
    SetProgressHook(nullptr);

    EXPECT_EQ(saved, 1);
    // The reference is made from the whole image at once, so band borders must leave no trace in
    // the file.
    EXPECT_EQ(out->Bytes(), Reference(pixels, kWidth, kHeight, PNG_COLOR_TYPE_RGB, 3, 5));
    EXPECT_EQ(out.use_count(), 1) << "the writer kept the stream";
    EXPECT_EQ(Utf8FromString(LastSaveFailure()), "");
    // Each band's own save reports its two rows before the outer save
    // writes them.
    const std::vector<std::pair<int64_t, int64_t>> expected = {
        {1, 2}, {2, 2}, {1, 6}, {2, 6}, {1, 2}, {2, 2}, {3, 6}, {4, 6}, {1, 2}, {2, 2}, {5, 6}, {6, 6}};
    EXPECT_EQ(reports, expected);
}

// A disk that fills up: the file size limit makes the platform's writes fail.
TEST(PngWriter, FailingDiskKeepsTheOldFileAndLeavesNoTemporary)
{
    TempDir dir;
    const std::string target = dir.File("out.png");
    const Bytes old = {'o', 'l', 'd'};
    WriteFileBytes(target, old);
    // Level 0 stores the 16384 pixel bytes uncompressed, so the file is sure to pass the limit of
    // 1000 bytes.
    const PPixmap p = MakePixmap(64, 64, FMT_RGBA8888, Pattern(64 * 64 * 4));

    // The platform's buffer decides whether the failure shows while the
    // bytes go out (the stream's exception) or when they are pushed to the
    // disk at the end (0, with the system's reason).
    enum { RAISED = 1, REFUSED_TOO_LARGE, OTHER };
    TChildOptions smallFiles;
    smallFiles.fileSizeLimit = 1000;
    // The limit applies to a child process, so the test's own process can still write files. The
    // result comes back as a number, and -1 is kept for platforms without such a limit.
    const int outcome = RunInChild(
        [&] {
            try {
                const int result = SavePixmapPNG(p, target, 0);
                return result == 0 && LastSaveFailure() == u"File too large" ? int(REFUSED_TOO_LARGE)
                                                                             : int(OTHER);
            } catch (const TStreamWriteException &) {
                return int(RAISED);
            }
        },
        smallFiles);
    if (outcome == -1)
        GTEST_SKIP() << "no per-process file-size limit on this platform to make a disk fill up";
    EXPECT_TRUE(outcome == RAISED || outcome == REFUSED_TOO_LARGE) << outcome;
    // Checked from the parent once the child has finished, so a temporary the child failed to
    // remove would still be in the folder.
    EXPECT_EQ(ReadFileBytes(target), old);
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"out.png"});
}

} // namespace
