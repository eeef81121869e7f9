// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <string>

#include "TestSupport.h"
#include "codecs/PixmapLoader.h"
#include "program/FailureReasons.h"

using namespace cubestrip;

namespace {

// Claims data that starts with "FAKE" and refuses it with a reason, as a
// reader that recognises its format and cannot read this file does.
class TRefusingLoader : public TPixmapLoader {
  public:
    PPixmap LoadPixmap(const PStream &stream) override
    {
        char magic[4];
        if (stream->Read(magic, 4) == 4 && std::string(magic, 4) == "FAKE")
            RecordLoadRefusal(u"FAKE version 9 is not supported");
        return nullptr;
    }
};

TEST(LoadFailureReason, ARefusingReaderHasTheLastWordAndOnlyForItsOwnLoad)
{
    RegisterPixmapLoaderOnce<TRefusingLoader>();
    TempDir dir;
    WriteFileBytes(dir.File("fake.img"), {'F', 'A', 'K', 'E', 9});
    WriteFileBytes(dir.File("other.img"), {'O', 'T', 'H', 'E', 'R'});

    const TString fake = StringFromBytes(dir.File("fake.img"));
    EXPECT_EQ(LoadPixmap(TSource(fake)), nullptr);
    EXPECT_EQ(BytesFromString(LoadFailureReason(fake, u"")), "FAKE version 9 is not supported");

    // The next load starts with a clean record.
    const TString other = StringFromBytes(dir.File("other.img"));
    EXPECT_EQ(LoadPixmap(TSource(other)), nullptr);
    EXPECT_EQ(BytesFromString(LoadFailureReason(other, u"")),
              "is not recognised as a BMP, TGA, PNG or JPEG image");
}

// A protocol no factory takes is named; "file::NAME" is the file NAME, with
// the reasons a file gets.
TEST(LoadFailureReason, ProtocolNamesAreNotLookedUpAsFiles)
{
    TempDir dir;
    WriteFileBytes(dir.File("night.png"), {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    const struct {
        TString name;
        std::string reason;
    } cases[] = {
        {u"nosuchprotocol::sky.bmp", "no stream factory opens the protocol \"nosuchprotocol\""},
        {u"Sky::night.png", "no stream factory opens the protocol \"sky\""},
        {StringFromBytes("file::" + dir.File("missing.png")), "no such file"},
        {StringFromBytes("FILE::" + dir.File("night.png")),
         "is not recognised as a BMP, TGA, PNG or JPEG image"},
        {StringFromBytes("file::" + dir.Path().string()), "is a folder, not an image file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(LoadPixmap(TSource(c.name)), nullptr);
        EXPECT_EQ(BytesFromString(LoadFailureReason(c.name, u"")), c.reason);
    }
}

} // namespace
