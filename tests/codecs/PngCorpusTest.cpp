// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "codecs/PngGlue.h"
#include "codecs/PngReader.h"
#include "codecs/PngTestSupport.h"

using namespace cubestrip;

namespace {

// Decodes each PNG listed in an image corpus and compares the outcome with the corpus manifest.
// PngRows turns the manifest into rows, the test loads each file with LoadPixmapPNG, and
// RgbaPixels brings the result to one layout whose SHA-256 must match. A row marked "refuse" must
// instead give null or a stream exception, whichever its note names. Problems with single files
// are reported without stopping the run, and the counts at the end must add up to the number of
// rows.
struct CorpusRow {
    std::string file, expect, sha256, note;
};

// The png rows of manifest.tsv: file, format, width, height, what, expect,
// pixels_sha256, note.
std::vector<CorpusRow> PngRows(const std::string &manifest)
{
    std::vector<CorpusRow> rows;
    std::ifstream in(manifest);
    std::string line;
    std::getline(in, line); // column names
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        // Splitting yields no field after a trailing tab, and a line may be short. Padding to
        // eight empty strings keeps the indexes below valid.
        fields.resize(8);
        if (fields[1] == "png")
            rows.push_back({fields[0], fields[5], fields[6], fields[7]});
    }
    return rows;
}

// 8-bit RGBA, rows top first, no padding: the manifest's hashing layout.
std::vector<uint8_t> RgbaPixels(const PPixmap &p)
{
    std::vector<uint8_t> out;
    out.reserve(size_t(p->width) * p->height * 4);
    for (int y = 0; y < p->height; ++y) {
        // Each row is looked up by itself, so padding at the end of a row never enters the hash.
        const uint8_t *s = p->PixelPtr(0, y);
        for (int x = 0; x < p->width; ++x) {
            // A grey value of 90 becomes 90, 90, 90, 255. The default branch copies four bytes per
            // pixel, so callers must let only the three expected formats through, as the test does
            // before its call.
            switch (p->format) {
            case FMT_I8: out.insert(out.end(), {s[x], s[x], s[x], 255}); break;
            case FMT_RGB888: out.insert(out.end(), {s[3 * x], s[3 * x + 1], s[3 * x + 2], 255}); break;
            default: out.insert(out.end(), s + 4 * x, s + 4 * x + 4); break;
            }
        }
    }
    return out;
}

TEST(PngCorpus, EveryPngLoadsOrIsRefusedAsTheManifestSays)
{
    const std::string corpus = CS_CORPUS_DIR;
    if (corpus.empty())
        GTEST_SKIP() << "no image corpus: configure with -DCUBESTRIP_CORPUS_DIR=FOLDER, "
                        "the folder of manifest.tsv";
    const std::string manifest = corpus + "/manifest.tsv";
    ASSERT_TRUE(FileExists(manifest)) << "no manifest.tsv in the image corpus " << corpus;
    const std::vector<CorpusRow> rows = PngRows(manifest);
    // Without this an empty list would pass, as the loop would have nothing to check.
    ASSERT_FALSE(rows.empty()) << "no png rows in " << manifest;

    int loaded = 0, refused = 0;
    // Capturing spans the whole loop. The loop body therefore uses ADD_FAILURE and continue, never
    // ASSERT, which would return with the capture still running.
    testing::internal::CaptureStderr();
    for (const CorpusRow &row : rows) {
        const std::string path = corpus + "/" + row.file;
        if (!FileExists(path)) {
            ADD_FAILURE() << row.file << ": listed in the manifest but missing";
            continue;
        }
        PPixmap p;
        std::string raised;
        try {
            p = LoadPixmapPNG(path);
        } catch (const TStreamException &e) {
            // Kept apart from other exceptions because the manifest can ask for exactly this
            // outcome.
            raised = "stream exception";
        } catch (const TObject &e) {
            raised = "exception " + BytesFromString(e.ToString());
        }
        // Checked before the outcome is judged, so it covers loads, refusals and exceptions alike.
        if (FileIsOpen(path))
            ADD_FAILURE() << row.file << ": left open";
        if (row.expect == "refuse") {
            // A short read is a refusal too (the loader chain takes it as
            // one); the note tells which of the two libpng gave.
            const std::string wanted =
                row.note.find("stream exception") != std::string::npos ? "stream exception" : "null";
            const std::string got = p ? "a pixmap" : raised.empty() ? "null" : raised;
            if (got != wanted)
                ADD_FAILURE() << row.file << ": gave " << got << ", the manifest says refuse by " << wanted
                              << " (" << row.note << ")";
            else
                ++refused;
            continue;
        }
        if (!p) {
            ADD_FAILURE() << row.file << ": refused (" << (raised.empty() ? "null" : raised)
                          << "), the manifest says load";
            continue;
        }
        // RgbaPixels would read any other format as four bytes per pixel, so such a pixmap must
        // not reach it.
        if (p->format != FMT_I8 && p->format != FMT_RGB888 && p->format != FMT_RGBA8888) {
            ADD_FAILURE() << row.file << ": unexpected pixel format " << p->format;
            continue;
        }
        const std::vector<uint8_t> rgba = RgbaPixels(p);
        const std::string hash = Sha256Hex(rgba.data(), rgba.size());
        if (hash != row.sha256)
            ADD_FAILURE() << row.file << ": pixels hash " << hash << ", manifest " << row.sha256 << " ("
                          << p->width << " x " << p->height << ", format " << p->format << ")";
        else
            ++loaded;
    }
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "") << "the codec printed something";
    RecordProperty("loaded", loaded);
    RecordProperty("refused", refused);
    // A row that failed any check was counted in neither number, so the sum falls short.
    EXPECT_EQ(size_t(loaded + refused), rows.size());
}

} // namespace
