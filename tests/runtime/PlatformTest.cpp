// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

// The platform layer on the platform the tests run on; what one platform
// cannot do is skipped there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "TestPlatform.h"
#include "TestSupport.h"
#include "runtime/LargeBlocks.h"
#include "runtime/Path.h"
#include "runtime/Platform.h"
#include "runtime/ProgramSupport.h"

using namespace cubestrip;

namespace fs = std::filesystem;

namespace {

// A name as the platform hands it over: UTF-16 on Windows, one character per
// byte elsewhere.
TString Name(const fs::path &path)
{
    return SystemTextIsUtf16() ? path.u16string() : StringFromBytes(path.string());
}

// The other way round.
fs::path PathOf(const TString &name)
{
    return SystemTextIsUtf16() ? fs::path(name) : fs::path(BytesFromString(name));
}

TString Backslashed(TString name)
{
    std::replace(name.begin(), name.end(), u'/', u'\\');
    return name;
}

std::string Shown(const TString &text) { return Utf8FromString(text); }

TEST(NativePathStyle, IsThePlatformsOwn)
{
    EXPECT_EQ(NativePathStyle(), PathsHaveDrives() ? TPathStyle::Windows : TPathStyle::Posix);
}

TEST(IsRelativePath, OnlyNamesThatDependOnTheWorkingDirectory)
{
    EXPECT_EQ(IsRelativePath(u"sky.bmp"), 1);
    EXPECT_EQ(IsRelativePath(u"maps/sky.bmp"), 1);
    EXPECT_EQ(IsRelativePath(u""), 0);
    EXPECT_EQ(IsRelativePath(WorkingDirectory()), 0);
    EXPECT_EQ(IsRelativePath(Name(fs::temp_directory_path())), 0);
}

TEST(IsRelativePath, DrivesAndBackslashRootsOnWindows)
{
    if (!PathsHaveDrives())
        GTEST_SKIP() << "drive letters and UNC names are Windows names";
    for (const char16_t *name : {u"C:sky.bmp", u"C:\\sky.bmp", u"\\sky.bmp", u"\\\\server\\share\\sky.bmp"})
        EXPECT_EQ(IsRelativePath(name), 0) << Shown(name);
}

class PathKindTest : public testing::Test {
  protected:
    void SetUp() override
    {
        fs::create_directories(_dir.Path() / "sub" / "dir.bmp");
        WriteFileBytes(_dir.Path() / "sub" / "photo.jpg", {0xFF, 0xD8, 0xFF});
    }

    TString File(const std::string &name) const { return Name(_dir.Path() / fs::path(name)); }

    TempDir _dir;
};

TEST_F(PathKindTest, TellsWhatTheNameReaches)
{
    const TString photo = File("sub/photo.jpg");
    const TString folder = File("sub/dir.bmp");
    const struct {
        TString name;
        int kind;
    } cases[] = {
        {photo, PATH_READABLE},
        {folder, PATH_FOLDER},
        {File("sub"), PATH_FOLDER},
        {File("sub/missing.bmp"), PATH_MISSING},
        {File("nowhere/missing.bmp"), PATH_MISSING},
        // Backslashes separate folders on every platform, as when opening.
        {Backslashed(photo), PATH_READABLE},
        {Backslashed(folder), PATH_FOLDER},
        {u"", PATH_MISSING},
        // The name up to the 0 would be the photo.
        {photo + TString(1, u'\0') + u"x", PATH_MISSING},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PathKind(c.name), c.kind) << Shown(c.name);
}

// What a POSIX system says about a name beats "missing" and "permission
// denied": a socket, a link loop, a file where a folder must be, a name too
// long, each in the system's own words.
TEST_F(PathKindTest, TheSystemsOwnReasonsAreKept)
{
    if (SystemTextIsUtf16())
        GTEST_SKIP() << "sockets and these errors of stat() are POSIX's";
    ASSERT_EQ(MakeSocketFile((_dir.Path() / "sky.sock").string()), 1);
    EXPECT_EQ(PathKind(File("sky.sock")), PATH_SOCKET);
    fs::create_symlink("loop.bmp", _dir.Path() / "loop.bmp");
    const struct {
        TString name;
        const char *reason;
    } cases[] = {
        {File("loop.bmp"), "Too many levels of symbolic links"},
        {File("sub/photo.jpg/x.png"), "Not a directory"},
        {File(std::string(5000, 'a') + ".bmp"), "File name too long"},
    };
    for (const auto &c : cases) {
        TString reason;
        EXPECT_EQ(PathKind(c.name, &reason), PATH_REFUSED) << Shown(c.name);
        EXPECT_EQ(Utf8FromString(reason), c.reason);
    }
}

TEST_F(PathKindTest, AFileThatMayNotBeReadIsUnreadable)
{
    if (!HasPermissionBits())
        GTEST_SKIP() << "no permission bits on this platform";
    if (IsSuperUser())
        GTEST_SKIP() << "the superuser reads every file";
    const fs::path locked = _dir.Path() / "locked.bmp";
    WriteFileBytes(locked, {1});
    fs::permissions(locked, fs::perms::none);
    EXPECT_EQ(PathKind(Name(locked)), PATH_UNREADABLE);
    fs::permissions(_dir.Path() / "sub", fs::perms::none);
    EXPECT_EQ(PathKind(File("sub/photo.jpg")), PATH_UNREADABLE) << "a folder that may not be searched";
    fs::permissions(_dir.Path() / "sub", fs::perms::owner_all);
}

TEST(WorkingDirectory, FollowsAChangeOfFolder)
{
    const fs::path before = fs::current_path();
    EXPECT_TRUE(fs::equivalent(PathOf(WorkingDirectory()), before)) << Shown(WorkingDirectory());
    TempDir dir;
    ASSERT_EQ(ChangeWorkingDirectory(Name(dir.Path())), 1);
    const TString now = WorkingDirectory();
    fs::current_path(before);
    EXPECT_EQ(IsRelativePath(now), 0) << Shown(now);
    EXPECT_TRUE(fs::equivalent(PathOf(now), dir.Path())) << Shown(now);
    EXPECT_EQ(ChangeWorkingDirectory(u""), 0);
    EXPECT_EQ(ChangeWorkingDirectory(Name(dir.Path() / "missing")), 0);
    EXPECT_TRUE(fs::equivalent(fs::current_path(), before));
}

TEST(ProgramArguments, PosixBytesBecomeOneCharacterEach)
{
    if (SystemTextIsUtf16())
        GTEST_SKIP() << "Windows reads the process's UTF-16 command line, not argv";
    char program[] = "cubestrip";
    char input[] = "h\xC3\xA4ll\xC3\xB6.bmp";
    char empty[] = "";
    char *argv[] = {program, input, empty, nullptr};
    const std::vector<TString> args = ProgramArguments(3, argv);
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[0], u"cubestrip");
    EXPECT_EQ(args[1], u"h\u00c3\u00a4ll\u00c3\u00b6.bmp");
    EXPECT_EQ(args[2], u"");
}

TEST(ProgramArguments, WindowsReadsTheCommandLineOfTheProcess)
{
    if (!SystemTextIsUtf16())
        GTEST_SKIP() << "POSIX arguments are argv itself";
    char stranger[] = "not-this-program";
    char *argv[] = {stranger, nullptr};
    const std::vector<TString> args = ProgramArguments(1, argv);
    ASSERT_FALSE(args.empty());
    const std::string program = Shown(args[0]);
    EXPECT_NE(program, "not-this-program");
    EXPECT_NE(program.find("PlatformTest"), std::string::npos) << program;
}

// Small blocks come from the heap, large ones as fresh pages; both must be
// aligned, zero-filled and writable to their last byte.
TEST(AllocateAligned, ZeroFilledAlignedBlocksOfEverySize)
{
    for (const size_t alignment : {size_t(1), size_t(16), size_t(64), size_t(4096)}) {
        for (const size_t bytes : {size_t(0), size_t(1), size_t(3 * 4096 + 5), size_t(9) << 20}) {
            auto *block = static_cast<unsigned char *>(AllocateAligned(bytes, alignment));
            ASSERT_NE(block, nullptr) << bytes << " bytes";
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignment, 0u) << bytes << " bytes";
            const size_t usable = std::max<size_t>(bytes, 1);
            EXPECT_EQ(std::count(block, block + usable, 0), static_cast<std::ptrdiff_t>(usable))
                << bytes << " bytes aligned to " << alignment;
            block[usable - 1] = 0xA5;
            FreeAligned(block);
        }
    }
    FreeAligned(nullptr);
}

// The advice turned on for one test, and off again after, as a program
// that uses the library has it.
struct TLargeBlockAdviceOn {
    TLargeBlockAdviceOn() { SetLargeBlockAdvice(true); }
    ~TLargeBlockAdviceOn() { SetLargeBlockAdvice(false); }
};

// Threads of this process, where the system lists them; -1 elsewhere.
int ThreadCount()
{
    std::error_code error;
    int count = 0;
    for (fs::directory_iterator it("/proc/self/task", error), end; !error && it != end; it.increment(error))
        ++count;
    return error ? -1 : count;
}

// A program that uses the library gets no thread it did not ask for: until
// the advice is turned on, a large block starts none.
TEST(AdviseLargeBlock, StartsNoThreadUntilTurnedOn)
{
    if (ThreadCount() <= 0)
        GTEST_SKIP() << "the system does not list a process's threads";
    constexpr size_t kBytes = size_t(48) << 20;
    auto *block = static_cast<unsigned char *>(AllocateAligned(kBytes, 16));
    ASSERT_NE(block, nullptr);
    const int before = ThreadCount();
    AdviseLargeBlock(block, kBytes);
    EXPECT_EQ(ThreadCount(), before);
    FreeAligned(block);
}

// Where the platform populates a large block's pages on a thread of its own,
// that thread must leave the bytes alone and stop when the block is freed,
// however early.
TEST(AdviseLargeBlock, TheBlockKeepsWhatIsWrittenAndFreesAtOnce)
{
    const TLargeBlockAdviceOn adviceOn;
    constexpr size_t kBytes = size_t(48) << 20;
    for (int round = 0; round < 3; ++round) {
        auto *early = static_cast<unsigned char *>(AllocateAligned(kBytes, 16));
        ASSERT_NE(early, nullptr);
        AdviseLargeBlock(early, kBytes);
        FreeAligned(early);
    }
    auto *block = static_cast<unsigned char *>(AllocateAligned(kBytes, 16));
    ASSERT_NE(block, nullptr);
    AdviseLargeBlock(block, kBytes);
    for (size_t i = 0; i < kBytes; i += 1000)
        block[i] = static_cast<unsigned char>(i / 1000 % 251 + 1);
    size_t wrong = 0;
    for (size_t i = 0; i < kBytes; ++i)
        wrong += block[i] != (i % 1000 == 0 ? static_cast<unsigned char>(i / 1000 % 251 + 1) : 0);
    EXPECT_EQ(wrong, 0u);
    FreeAligned(block);
}

TEST(SameFile, OneFileWhateverTheNameThatLeadsToIt)
{
    TempDir dir;
    fs::create_directories(dir.Path() / "sub");
    const fs::path sky = dir.Path() / "sub" / "sky.bmp";
    const fs::path other = dir.Path() / "other.bmp";
    WriteFileBytes(sky, {1, 2, 3});
    WriteFileBytes(other, {1, 2, 3});
    const TString name = Name(sky);
    EXPECT_EQ(SameFile(name, name), 1);
    EXPECT_EQ(SameFile(name, Backslashed(name)), 1);
    EXPECT_EQ(SameFile(name, Name(dir.Path() / "sub" / ".." / "sub" / "sky.bmp")), 1);
    EXPECT_EQ(SameFile(name, Name(other)), 0) << "the same bytes are not the same file";
    EXPECT_EQ(SameFile(name, Name(dir.Path() / "missing.bmp")), 0);
    EXPECT_EQ(SameFile(Name(dir.Path() / "missing.bmp"), Name(dir.Path() / "missing.bmp")), 0);
    EXPECT_EQ(SameFile(name, u""), 0);
    EXPECT_EQ(SameFile(name, name + TString(1, u'\0')), 0);
}

TEST(SameFile, AHardLinkIsTheSameFile)
{
    TempDir dir;
    const fs::path sky = dir.Path() / "sky.bmp";
    WriteFileBytes(sky, {1});
    std::error_code error;
    fs::create_hard_link(sky, dir.Path() / "hard.bmp", error);
    if (error)
        GTEST_SKIP() << "no hard links here: " << error.message();
    EXPECT_EQ(SameFile(Name(sky), Name(dir.Path() / "hard.bmp")), 1);
}

TEST(SameFile, ASymbolicLinkLeadsToTheFileItNames)
{
    TempDir dir;
    const fs::path sky = dir.Path() / "sky.bmp";
    WriteFileBytes(sky, {1});
    std::error_code error;
    fs::create_symlink(sky, dir.Path() / "soft.bmp", error);
    if (error)
        GTEST_SKIP() << "no symbolic links here: " << error.message();
    EXPECT_EQ(SameFile(Name(dir.Path() / "soft.bmp"), Name(sky)), 1);
    EXPECT_EQ(SameFile(Name(sky), Name(dir.Path() / "soft.bmp")), 1);
}

} // namespace
