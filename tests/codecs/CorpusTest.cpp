// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "codecs/BmpReader.h"
#include "codecs/PngReader.h"
#include "codecs/TgaReader.h"
#include "pixmap/PixmapBlockCount.h"

using namespace cubestrip;

namespace {

// Loads and probes the files of an image corpus and compares the results with its tab-separated
// manifest. The fixture skips when no folder was configured and otherwise registers the BMP, TGA
// and PNG codecs before each test. Every test reads the manifest afresh into rows and passes the
// files to the library's global load or probe functions. Pixels are compared by hash after
// conversion to RGBA, so the format a reader chose doesn't matter. Refusals are compared through
// the reason that the latest load left behind, so it has to be fetched before the next load.
struct ManifestRow {
    std::string file;
    std::string format;
    // Sizes stay text and are compared with std::to_string(), so the manifest must write them as
    // plain decimals without leading zeros. They are compared just for rows that load.
    std::string width;
    std::string height;
    // Either "load" or "refuse"; the first test stops at another value.
    std::string expect;
    // Lower-case hex, as Sha256Hex() gives it, over the bytes from RgbaBytes().
    std::string sha256;
};

std::vector<std::string> SplitTabs(const std::string &line)
{
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, '\t'))
        fields.push_back(field);
    // std::getline() yields nothing after a final separator, so the empty last field is added by
    // hand: "a", tab gives "a" and an empty field. An empty line gives no fields.
    if (!line.empty() && line.back() == '\t')
        fields.emplace_back();
    return fields;
}

// Columns: file, format, width, height, what, expect, pixels_sha256, note.
std::vector<ManifestRow> ReadManifest(const std::string &path)
{
    std::vector<ManifestRow> rows;
    // A file that can't be opened gives no rows instead of an error; the first test therefore
    // checks that the list isn't empty.
    std::ifstream in(path);
    std::string line;
    std::getline(in, line); // column names
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        std::vector<std::string> f = SplitTabs(line);
        // Pads a short line with empty fields so that the indices below stay in range, and drops
        // columns past the eighth.
        f.resize(8);
        rows.push_back({f[0], f[1], f[2], f[3], f[5], f[6]});
    }
    return rows;
}

// The decoded image as tight 8-bit RGBA rows, top row first.
std::vector<uint8_t> RgbaBytes(const TPixmap &p)
{
    // Widened before multiplying, so large images don't overflow int.
    const size_t rowBytes = static_cast<size_t>(p.width) * 4;
    std::vector<uint8_t> out(rowBytes * p.height);
    // Goes row by row through PixelPtr(), so bytes between the rows of a pixmap, if there are
    // some, stay out of the hash.
    for (int y = 0; y < p.height; ++y)
        ConvertPixels(p.PixelPtr(0, y), p.format, out.data() + rowBytes * y, FMT_RGBA8888, p.width);
    return out;
}

class Corpus : public testing::Test {
  protected:
    void SetUp() override
    {
        // No folder skips the test, but a configured folder without a manifest fails it, so a
        // wrong path isn't mistaken for a build without the corpus.
        if (_dir.empty())
            GTEST_SKIP() << "no image corpus: configure with -DCUBESTRIP_CORPUS_DIR=FOLDER, "
                            "the folder of manifest.tsv";
        ASSERT_TRUE(FileExists(_dir + "/manifest.tsv")) << "no manifest.tsv in the image corpus " << _dir;
        // Runs again for each test of the fixture, so registering a codec twice must be harmless.
        InitBMPCodec();
        InitTGACodec();
        InitPNGCodec();
    }

    std::vector<ManifestRow> Rows() const { return ReadManifest(_dir + "/manifest.tsv"); }
    std::string Path(const ManifestRow &row) const { return _dir + "/" + row.file; }

    // Fixed when the test is compiled, through the macro.
    const std::string _dir = CS_CORPUS_DIR;
};

TEST_F(Corpus, EveryFileLoadsOrIsRefusedAsTheManifestSays)
{
    const std::string dir = _dir;
    const std::string manifest = dir + "/manifest.tsv";
    const std::vector<ManifestRow> rows = Rows();
    ASSERT_FALSE(rows.empty()) << manifest << " lists no files";
    int loads = 0;
    for (const ManifestRow &row : rows) {
        const std::string path = dir + "/" + row.file;
        ASSERT_TRUE(FileExists(path)) << row.file << ": listed but missing";
        ASSERT_TRUE(row.expect == "load" || row.expect == "refuse") << row.file << ": expect " << row.expect;
        PPixmap p;
        try {
            // An exception counts as a failure even for a file to be refused: a refusal has to
            // arrive as null.
            p = LoadPixmap(path);
        } catch (const TObject &e) {
            ADD_FAILURE() << row.file << ": raised " << Utf8FromString(e.ToString());
            continue;
        }
        if (row.expect == "refuse") {
            EXPECT_EQ(p, nullptr) << row.file << ": loaded, but the manifest says refuse";
            continue;
        }
        // Counts the rows meant to load, before the result is looked at. The check after the loop
        // thus catches a manifest with none of them, not a reader that fails.
        ++loads;
        if (p == nullptr) {
            // Moves on to the next file instead of ending the test, since the checks below need a
            // pixmap.
            ADD_FAILURE() << row.file << ": refused, but the manifest says load";
            continue;
        }
        EXPECT_EQ(std::to_string(p->width), row.width) << row.file << ": width";
        EXPECT_EQ(std::to_string(p->height), row.height) << row.file << ": height";
        const std::vector<uint8_t> rgba = RgbaBytes(*p);
        EXPECT_EQ(Sha256Hex(rgba.data(), rgba.size()), row.sha256) << row.file << ": pixels differ";
    }
    EXPECT_GT(loads, 0) << "no file of the manifest is expected to load";
}

// Refused files whose first bytes are not those of their format's files:
// no reader may take them for its own.
const char *const kUnrecognisable[] = {
    "bmp/bmpsuite/b/badheadersize.bmp", // information header of 66 bytes
    "bmp/bmpsuite/x/ba-bm.bmp",         // "BA"
    "png/pngsuite/xcrn0g04.png",        // damaged signatures
    "png/pngsuite/xlfn0g04.png",
    "png/pngsuite/xs1n0g01.png",
    "png/pngsuite/xs2n0g01.png",
    "png/pngsuite/xs4n0g01.png",
    "png/pngsuite/xs7n0g01.png",
    "tga/image-rs/regression/bad-color-map.tga", // fuzzed headers
    "tga/image-rs/regression/flip-zero-height.tga",
    "tga/image-rs/regression/flip-zero-height2.tga",
    "tga/image-rs/regression/orientation-zero-width.tga",
    "tga/image-rs/regression/sixteen-bit-gray-colormap.tga",
    "tga/image-rs/regression/sixteen-bit-gray-colormap2.tga",
};

TEST_F(Corpus, EveryRefusalNamesTheFormatOfTheFileOrNone)
{
    for (const ManifestRow &row : Rows()) {
        if (row.expect != "refuse")
            continue;
        // The load has to come before the next line, which reads the reason it recorded.
        EXPECT_EQ(LoadPixmap(Path(row)), nullptr) << row.file;
        const std::string reason = Utf8FromString(LastReaderRefusal());
        // row.file is a std::string, so the search compares text and not pointers. The entries
        // must match the manifest's spelling exactly.
        const bool unrecognisable = std::find(std::begin(kUnrecognisable), std::end(kUnrecognisable),
                                              row.file) != std::end(kUnrecognisable);
        std::string format = row.format;
        // The cast to unsigned char is needed because std::toupper() is undefined for negative
        // values other than EOF.
        for (char &c : format)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (format == "JPG")
            format = "JPEG"; // the reasons name the format in full
        // rfind() with position 0 matches at the very start or not at all. A BMP row therefore
        // needs a reason that begins with "BMP ", trailing space included.
        if (unrecognisable)
            EXPECT_EQ(reason, "") << row.file;
        else if (format == "JPEG" && reason.rfind("CMYK JPEG ", 0) == 0)
            continue; // the one reason that names the colour space first
        else
            EXPECT_EQ(reason.rfind(format + " ", 0), 0u) << row.file << ": " << reason;
    }
}

TEST_F(Corpus, TheProbeTellsTheSizeOfEveryFileThatLoads)
{
    for (const ManifestRow &row : Rows()) {
        if (row.expect != "load")
            continue;
        // Taken anew for each file, so that a probe that allocates is reported under its own name.
        const long long blocks = PixmapBlocksAllocated();
        // Start values that no image has, so a probe that returns 1 without setting them fails.
        int width = -1, height = -1;
        EXPECT_EQ(ProbePixmapSize(Path(row), &width, &height), 1) << row.file;
        EXPECT_EQ(std::to_string(width), row.width) << row.file;
        EXPECT_EQ(std::to_string(height), row.height) << row.file;
        EXPECT_EQ(PixmapBlocksAllocated(), blocks) << row.file;
    }
}

} // namespace
