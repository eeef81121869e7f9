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

TEST(LoadFailureReason, ProtocolNamesAreNotLookedUpAsFiles)
{
    const TString name = u"nosuchprotocol::sky.bmp";
    EXPECT_EQ(LoadPixmap(TSource(name)), nullptr);
    EXPECT_EQ(BytesFromString(LoadFailureReason(name, u"")),
              "cannot be opened, or is not recognised as a BMP, TGA, PNG or JPEG image");
}

} // namespace
