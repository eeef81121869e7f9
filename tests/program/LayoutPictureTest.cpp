// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

// The layout pictures kept in docs/ are what users read the face layout from:
// they must show what make_layout and cubestrip make today, and the face
// labels of the cross must agree with where cubestrip puts each face.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "ConverterTestSupport.h"
#include "ProgramRunner.h"
#include "TestSupport.h"

namespace {

std::string Docs(const std::string &name) { return std::string(CS_SOURCE_DIR) + "/docs/" + name; }

int RunQuietly(const std::string &program, const std::vector<std::string> &args)
{
    return RunProgram(program, args).status;
}

constexpr int kEdge = 96;

TEST(LayoutPictures, MatchWhatTheProjectDrawsAndConverts)
{
    TempDir work;
    // Absolute paths: cubestrip resolves relative ones against its own folder.
    const std::string cross = work.File("layout.png");
    const std::string wide = work.File("wide.png");
    ASSERT_EQ(RunQuietly(CS_MAKE_LAYOUT, {cross}), 0);
    ASSERT_EQ(RunQuietly(CS_MAKE_LAYOUT, {"--horizontal", wide}), 0);
    ASSERT_EQ(RunQuietly(CS_PROGRAM, {cross}), 0);
    // The horizontal cross folds into the upright one: the same strip.
    ASSERT_EQ(RunQuietly(CS_PROGRAM, {"-o", work.File("wide_strip.png"), "--", wide}), 0);

    struct Pair {
        std::string kept, fresh;
    } pairs[] = {{Docs("layout-cross.png"), cross},
                 {Docs("layout-cross-horizontal.png"), wide},
                 {Docs("layout-strip.png"), work.File("layout_strip.png")},
                 {Docs("layout-strip.png"), work.File("wide_strip.png")}};
    for (const Pair &pair : pairs) {
        Picture kept = ReadPng(pair.kept), fresh = ReadPng(pair.fresh);
        ASSERT_GT(fresh.width, 0) << pair.fresh;
        EXPECT_EQ(kept.width, fresh.width) << pair.kept;
        EXPECT_EQ(kept.height, fresh.height) << pair.kept;
        EXPECT_TRUE(kept.rgba == fresh.rgba) << pair.kept << " is out of date: run docs/make-layout.sh";
    }
}

TEST(LayoutPictures, CrossLabelsAgreeWithTheStrip)
{
    // Each face's colour, by face index, and the cell of the cross it is drawn in.
    struct Face {
        uint8_t r, g, b;
        int col, row;
    } faces[6] = {
        {232, 96, 84, 2, 1},  {244, 162, 64, 0, 1}, {236, 214, 72, 1, 3},
        {112, 192, 98, 1, 1}, {98, 156, 226, 1, 0}, {180, 128, 212, 1, 2},
    };
    Picture cross = ReadPng(Docs("layout-cross.png"));
    Picture strip = ReadPng(Docs("layout-strip.png"));
    ASSERT_EQ(cross.width, 3 * kEdge);
    ASSERT_EQ(cross.height, 4 * kEdge);
    ASSERT_EQ(strip.width, 6 * kEdge);
    ASSERT_EQ(strip.height, kEdge);
    // A point near a corner of a cell shows its background: the border is 2
    // pixels wide, the arrow and the digit keep to the middle.
    for (int i = 0; i < 6; ++i) {
        const Face &f = faces[i];
        const uint8_t want[4] = {f.r, f.g, f.b, 255};
        EXPECT_EQ(std::memcmp(cross.At(f.col * kEdge + 6, f.row * kEdge + 6), want, 4), 0)
            << "cross, face " << i;
        EXPECT_EQ(std::memcmp(strip.At(i * kEdge + 6, 6), want, 4), 0) << "strip, face " << i;
        EXPECT_EQ(std::memcmp(strip.At(i * kEdge + kEdge - 7, kEdge - 7), want, 4), 0) << "strip, face " << i;
    }
}

} // namespace
