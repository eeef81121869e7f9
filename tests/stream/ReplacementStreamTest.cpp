// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

// What a save does to every kind of thing that can stand at the target.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ProgramRunner.h"
#include "SaveFaults.h"
#include "TestPlatform.h"
#include "TestSupport.h"
#include "stream/ReplacementStream.h"

using namespace cubestrip;

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Longer than the new bytes, so that a file written in place must be cut.
const Bytes kOld(150000, 'o');

Bytes PatternBytes(size_t size)
{
    Bytes b(size);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = uint8_t(i * 7 + i / 251);
    return b;
}

// Larger than the platform's file buffer, so that bytes reach the file before
// the commit.
Bytes NewBytes() { return PatternBytes(100000); }

enum class Act {
    Commit,    // write everything, then Commit()
    Drop,      // write everything, then let the stream go
    OpenOnly,  // open, then let the stream go without a byte written
    FailWrite, // write with a file-size limit far below the bytes, then Commit()
    Signal,    // write everything, then SIGTERM ends the process (run in a child)
};

enum class Runner {
    Self,
    Unprivileged, // a user without privileges when the test is the superuser
};

enum class Content { None, Old, New };

// Who owns an entry afterwards: the process that saved, or the account
// without privileges (set up as the old file's owner).
enum class Owner { Any, Saver, Nobody };

struct Entry {
    std::string name;
    fs::file_type type;
    Content content = Content::None;
    int mode = -1; // permission bits, -1 not checked
    Owner owner = Owner::Any;
};

struct Setup {
    std::string dir; // the case's folder
    TFileOwner saver;
};

// Makes what stands at the target; a non-empty result is why the case
// cannot run here.
using SetupFn = std::string (*)(const Setup &s);

struct TargetCase {
    const char *name;
    SetupFn setup;
    std::string target; // the name opened, inside the case's folder
    Act act;
    Runner runner;
    int result;               // 1 saved, 0 refused or failed (always with a reason)
    std::vector<Entry> after; // everything in the folder afterwards
    int umask = 022;
    int folderMode = -1; // the case's folder gets this mode before the save
};

void PrintTo(const TargetCase &c, std::ostream *os) { *os << c.name; }

std::string Write(const std::string &path, const Bytes &bytes, int mode)
{
    WriteFileBytes(path, bytes);
    fs::permissions(path, fs::perms(mode));
    return "";
}

std::string NoFile(const Setup &) { return ""; }

template <int Mode> std::string OldFile(const Setup &s) { return Write(s.dir + "/out.png", kOld, Mode); }

std::string OtherOwnersFile(const Setup &s)
{
    if (!IsSuperUser() || UnprivilegedOwner().user < 0)
        return "only the superuser can give a file to another user";
    Write(s.dir + "/out.png", kOld, 0640);
    return SetOwner(s.dir + "/out.png", UnprivilegedOwner()) ? "" : "cannot change the owner";
}

std::string Link(const std::string &to, const std::string &at)
{
    std::error_code error;
    fs::create_symlink(to, at, error);
    return error ? "no symbolic links here: " + error.message() : "";
}

std::string LinkToFile(const Setup &s)
{
    Write(s.dir + "/real.png", kOld, 0600);
    return Link("real.png", s.dir + "/out.png");
}

std::string DanglingLink(const Setup &s) { return Link("made.png", s.dir + "/out.png"); }

std::string LinkToDevice(const Setup &s)
{
    if (!MakeNullDevice(s.dir + "/null"))
        return "cannot make a device node (needs the superuser)";
    return Link("null", s.dir + "/out.png");
}

std::string Fifo(const Setup &s) { return MakeFifo(s.dir + "/out.png") ? "" : "no FIFOs here"; }

std::string Socket(const Setup &s)
{
    return MakeSocketFile(s.dir + "/out.png") ? "" : "no socket files here";
}

std::string Folder(const Setup &s)
{
    fs::create_directory(s.dir + "/out.png");
    return "";
}

// Files of the saver's own, for the cases run without privileges.
template <int Mode> std::string SaversFile(const Setup &s)
{
    Write(s.dir + "/out.png", kOld, Mode);
    return IsSuperUser() && !SetOwner(s.dir + "/out.png", s.saver) ? "cannot change the owner" : "";
}

const TargetCase kCases[] = {
    {"Absent",
     NoFile,
     "out.png",
     Act::Commit,
     Runner::Self,
     1,
     {{"out.png", fs::file_type::regular, Content::New, 0644, Owner::Saver}}},
    {"AbsentUnderAStrictMask",
     NoFile,
     "out.png",
     Act::Commit,
     Runner::Self,
     1,
     {{"out.png", fs::file_type::regular, Content::New, 0600, Owner::Saver}},
     077},
    {"Mode0600",
     OldFile<0600>,
     "out.png",
     Act::Commit,
     Runner::Self,
     1,
     {{"out.png", fs::file_type::regular, Content::New, 0600, Owner::Saver}}},
    {"Mode0644",
     OldFile<0644>,
     "out.png",
     Act::Commit,
     Runner::Self,
     1,
     {{"out.png", fs::file_type::regular, Content::New, 0644, Owner::Saver}}},
    {"Mode0664",
     OldFile<0664>,
     "out.png",
     Act::Commit,
     Runner::Self,
     1,
     {{"out.png", fs::file_type::regular, Content::New, 0664, Owner::Saver}}},
    {"OtherOwner",
     OtherOwnersFile,
     "out.png",
     Act::Commit,
     Runner::Self,
     1,
     {{"out.png", fs::file_type::regular, Content::New, 0640, Owner::Nobody}}},
    {"LinkToFile",
     LinkToFile,
     "out.png",
     Act::Commit,
     Runner::Self,
     1,
     {{"out.png", fs::file_type::symlink},
      {"real.png", fs::file_type::regular, Content::New, 0600, Owner::Saver}}},
    {"DanglingLink",
     DanglingLink,
     "out.png",
     Act::Commit,
     Runner::Self,
     1,
     {{"out.png", fs::file_type::symlink},
      {"made.png", fs::file_type::regular, Content::New, 0644, Owner::Saver}}},
    {"LinkToDevice",
     LinkToDevice,
     "out.png",
     Act::Commit,
     Runner::Self,
     1,
     {{"null", fs::file_type::character, Content::None, 0666}, {"out.png", fs::file_type::symlink}}},
    {"FifoWithReader", Fifo, "out.png", Act::Commit, Runner::Self, 1, {{"out.png", fs::file_type::fifo}}},
    {"Socket", Socket, "out.png", Act::Commit, Runner::Self, 0, {{"out.png", fs::file_type::socket}}},
    {"Directory", Folder, "out.png", Act::Commit, Runner::Self, 0, {{"out.png", fs::file_type::directory}}},
    {"ReadOnlyFile",
     SaversFile<0444>,
     "out.png",
     Act::Commit,
     Runner::Unprivileged,
     0,
     {{"out.png", fs::file_type::regular, Content::Old, 0444, Owner::Saver}}},
    {"ReadOnlyFolderWritableFile",
     SaversFile<0644>,
     "out.png",
     Act::Commit,
     Runner::Unprivileged,
     1,
     {{"out.png", fs::file_type::regular, Content::New, 0644, Owner::Saver}},
     022,
     0555},
    {"ReadOnlyFolderWritableFileNothingWritten",
     SaversFile<0644>,
     "out.png",
     Act::OpenOnly,
     Runner::Unprivileged,
     0,
     {{"out.png", fs::file_type::regular, Content::Old, 0644, Owner::Saver}},
     022,
     0555},
    {"ReadOnlyFolderReadOnlyFile",
     SaversFile<0444>,
     "out.png",
     Act::Commit,
     Runner::Unprivileged,
     0,
     {{"out.png", fs::file_type::regular, Content::Old, 0444, Owner::Saver}},
     022,
     0555},
    {"ReadOnlyFolderNoFile", NoFile, "out.png", Act::Commit, Runner::Unprivileged, 0, {}, 022, 0555},
    {"FailingWriteOverAFile",
     OldFile<0644>,
     "out.png",
     Act::FailWrite,
     Runner::Self,
     0,
     {{"out.png", fs::file_type::regular, Content::Old, 0644, Owner::Saver}}},
    {"DroppedWithoutCommit",
     OldFile<0644>,
     "out.png",
     Act::Drop,
     Runner::Self,
     0,
     {{"out.png", fs::file_type::regular, Content::Old, 0644, Owner::Saver}}},
    {"NameHoldingAZero", NoFile, std::string("out.png\0x", 9), Act::Commit, Runner::Self, 0, {}},
    {"MissingFolder", NoFile, "missing/out.png", Act::Commit, Runner::Self, 0, {}},
    // A signal before the commit leaves what was there: no temporary file,
    // and no empty file where a dangling link points.
    {"AbsentSignalled", NoFile, "out.png", Act::Signal, Runner::Self, -1, {}},
    {"LinkToFileSignalled",
     LinkToFile,
     "out.png",
     Act::Signal,
     Runner::Self,
     -1,
     {{"out.png", fs::file_type::symlink}, {"real.png", fs::file_type::regular, Content::Old, 0600}}},
    {"DanglingLinkSignalled",
     DanglingLink,
     "out.png",
     Act::Signal,
     Runner::Self,
     -1,
     {{"out.png", fs::file_type::symlink}}},
};

// Saves the new bytes as the case says: 1 saved, 0 refused or failed with a
// reason, 2 failed without one.
int Save(const std::string &target, Act act)
{
    const Bytes bytes = NewBytes();
    TString reason;
    PReplacementStream stream = TReplacementStream::Open(StringFromBytes(target), &reason);
    if (!stream)
        return reason.empty() ? 2 : 0;
    if (act == Act::OpenOnly)
        return 0;
    if (act == Act::FailWrite) {
        // A failing write may show at once or only when the bytes are pushed.
        try {
            stream->WriteBytes(bytes.data(), int(bytes.size()));
        } catch (const TStreamWriteException &) {
            return 0;
        }
    } else {
        stream->WriteBytes(bytes.data(), int(bytes.size()));
    }
    if (act == Act::Drop)
        return 0;
    if (act == Act::Signal)
        std::raise(SIGTERM);
    const int saved = stream->Commit(&reason);
    return saved || !reason.empty() ? saved : 2;
}

class TargetKinds : public testing::TestWithParam<TargetCase> {
  protected:
    void TearDown() override
    {
        // The folder must be writable again to be removed.
        std::error_code ignored;
        fs::permissions(_caseDir, fs::perms::owner_all, ignored);
        if (_mask >= 0)
            SetCreationMask(_mask);
    }

    std::string _caseDir;
    int _mask = -1;
    TempDir _dir;
};

TEST_P(TargetKinds, SaveLeavesExactlyWhatTheRulesSay)
{
    const TargetCase &c = GetParam();
    const bool unprivileged = c.runner == Runner::Unprivileged && IsSuperUser();
    if (unprivileged && UnprivilegedOwner().user < 0)
        GTEST_SKIP() << "no account without privileges";
    const TFileOwner saver = unprivileged ? UnprivilegedOwner() : ProcessOwner();
    // The account without privileges must reach the case's folder.
    fs::permissions(_dir.Path(), fs::perms(0755));
    _caseDir = _dir.File("case");
    fs::create_directory(_caseDir);
    if (unprivileged) {
        ASSERT_TRUE(SetOwner(_caseDir, saver));
        if (const std::string why = UnprivilegedCannotReach(_caseDir); !why.empty())
            GTEST_SKIP() << why;
    }

    if (std::string skip = c.setup({_caseDir, saver}); !skip.empty())
        GTEST_SKIP() << skip;
    _mask = SetCreationMask(c.umask);
    if (_mask < 0 && c.umask != 022)
        GTEST_SKIP() << "no file-creation mask here";
    if (c.folderMode >= 0) {
        if (!HasPermissionBits())
            GTEST_SKIP() << "the platform has no permission bits";
        fs::permissions(_caseDir, fs::perms(c.folderMode));
    }

    // A reader waits on the FIFO for whatever the save sends it.
    auto received = std::make_shared<std::promise<Bytes>>();
    std::future<Bytes> fifoBytes = received->get_future();
    const std::string target = _caseDir + "/" + c.target;
    const bool fifo = fs::is_fifo(fs::symlink_status(target));
    if (fifo) {
        std::thread([received, target] {
            std::ifstream in(target, std::ios::binary);
            received->set_value(Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }).detach();
    }

    int result;
    if (c.act == Act::Signal && !HasSignals())
        GTEST_SKIP() << "no signals here";
    if (unprivileged || c.act == Act::FailWrite || c.act == Act::Signal) {
        TChildOptions options;
        options.unprivileged = unprivileged;
        options.fileSizeLimit = c.act == Act::FailWrite ? 4096 : -1;
        result = RunInChild([&] { return Save(target, c.act); }, options);
        if (result == -1 && c.act != Act::Signal)
            GTEST_SKIP() << "no child processes here";
    } else {
        result = Save(target, c.act);
    }
    EXPECT_EQ(result, c.result);

    if (fifo) {
        // A save that never opened the FIFO must not leave the reader hanging.
        if (fifoBytes.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
            ReleaseFifoReader(target);
        ASSERT_EQ(fifoBytes.wait_for(std::chrono::seconds(30)), std::future_status::ready);
        EXPECT_EQ(fifoBytes.get(), NewBytes()) << "the reader gets the bytes";
    }

    // Everything in the folder is what the case lists, nothing else: no
    // temporary file is left.
    std::map<std::string, fs::file_type> found;
    for (const fs::directory_entry &e : fs::directory_iterator(_caseDir))
        found[e.path().filename().string()] = e.symlink_status().type();
    std::map<std::string, fs::file_type> expected;
    for (const Entry &e : c.after)
        expected[e.name] = e.type;
    EXPECT_EQ(found, expected);

    for (const Entry &e : c.after) {
        const std::string path = _caseDir + "/" + e.name;
        if (e.content != Content::None) {
            EXPECT_EQ(ReadFileBytes(path), e.content == Content::New ? NewBytes() : kOld) << e.name;
        }
        if (e.mode >= 0 && HasPermissionBits()) {
            EXPECT_EQ(FileModeBits(path), e.mode) << e.name;
        }
        if (e.owner != Owner::Any && HasPermissionBits()) {
            EXPECT_EQ(OwnerOf(path), e.owner == Owner::Saver ? saver : UnprivilegedOwner()) << e.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, TargetKinds, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TargetCase> &info) { return info.param.name; });

TEST(ReplacementStream, TheOldFileStaysUntilTheCommit)
{
    TempDir dir;
    const std::string target = dir.File("out.png");
    WriteFileBytes(target, kOld);
    const Bytes bytes = NewBytes();
    PReplacementStream stream = TReplacementStream::Open(StringFromBytes(target));
    ASSERT_TRUE(stream);
    stream->WriteBytes(bytes.data(), int(bytes.size()));
    stream->Flush();
    EXPECT_EQ(ReadFileBytes(target), kOld);
    EXPECT_EQ(stream->Pos(), int(bytes.size()));
    EXPECT_EQ(stream->Commit(), 1);
    EXPECT_EQ(ReadFileBytes(target), bytes);
    EXPECT_EQ(stream->Commit(), 0) << "a second commit has nothing to commit";
    EXPECT_EQ(ReadFileBytes(target), bytes);
}

TEST(ReplacementStream, AStreamClosedBeforeItsCommitIsNotTrusted)
{
    TempDir dir;
    const std::string target = dir.File("out.png");
    WriteFileBytes(target, kOld);
    PReplacementStream stream = TReplacementStream::Open(StringFromBytes(target));
    ASSERT_TRUE(stream);
    stream->WriteBytes("new", 3);
    stream->Close();
    TString reason;
    EXPECT_EQ(stream->Commit(&reason), 0);
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(ReadFileBytes(target), kOld);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(ReplacementStream, AHiddenFileStaysHidden)
{
    TempDir dir;
    const std::string target = dir.File("out.png");
    WriteFileBytes(target, kOld);
    if (HideFile(target) != 1)
        GTEST_SKIP() << "files carry no hidden mark here";
    ASSERT_EQ(IsHiddenFile(target), 1);
    PReplacementStream stream = TReplacementStream::Open(StringFromBytes(target));
    ASSERT_TRUE(stream);
    stream->WriteBytes("png", 3);
    EXPECT_EQ(stream->Commit(), 1);
    EXPECT_EQ(ReadFileBytes(target), (Bytes{'p', 'n', 'g'}));
    EXPECT_EQ(IsHiddenFile(target), 1);
}

TEST(ReplacementStream, BackslashesSeparateFolders)
{
    TempDir dir;
    fs::create_directory(dir.Path() / "sub");
    PReplacementStream stream =
        TReplacementStream::Open(StringFromBytes(dir.Path().string() + "\\sub\\out.png"));
    ASSERT_TRUE(stream);
    stream->WriteBytes("png", 3);
    EXPECT_EQ(stream->Commit(), 1);
    EXPECT_EQ(ReadFileBytes(dir.File("sub/out.png")), (Bytes{'p', 'n', 'g'}));
}

std::vector<std::string> Entries(const fs::path &folder)
{
    std::vector<std::string> names;
    for (const fs::directory_entry &e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// --- What the kernel decides -------------------------------------------------
//
// The target is opened as the shell's `>` opens it, so the kernel's own rules
// on links, sticky folders and mount points apply to a save as they apply to
// `>`.

bool CanActAsAnotherUser() { return HasPermissionBits() && IsSuperUser() && UnprivilegedOwner().user >= 0; }

// A folder like /tmp: everyone may add files, only owners may remove or
// rename them.
std::string StickyFolder(TempDir &dir)
{
    fs::permissions(dir.Path(), fs::perms(0755));
    const std::string shared = dir.File("shared");
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms(01777));
    return shared;
}

// Sets a kernel setting for the test's run and puts the old value back.
class TKernelSetting {
  public:
    TKernelSetting(const char *name, int value) : _name(name), _previous(SetKernelSetting(name, value)) {}
    ~TKernelSetting()
    {
        if (_previous >= 0)
            SetKernelSetting(_name, _previous);
    }
    bool Set() const { return _previous >= 0; }

  private:
    const char *_name;
    int _previous;
};

// Another user plants a link in a sticky folder to a file only root may
// write (or to a name in root's folder); root then saves at the link's name.
// With fs.protected_symlinks the kernel refuses to follow such a link, for
// `>` and so for the save.
TEST(KernelRules, ALinkAnotherUserPlantedInAStickyFolderIsNotFollowed)
{
    if (!CanActAsAnotherUser())
        GTEST_SKIP() << "needs the superuser and an account without privileges to plant the link";
    TempDir dir;
    const std::string shared = StickyFolder(dir);
    if (const std::string why = UnprivilegedCannotReach(shared); !why.empty())
        GTEST_SKIP() << why;
    const std::string rootOnly = dir.File("root-only");
    fs::create_directory(rootOnly);
    fs::permissions(rootOnly, fs::perms(0755));
    const std::string secret = rootOnly + "/secret";
    WriteFileBytes(secret, kOld);
    fs::permissions(secret, fs::perms(0600));

    for (const std::string &leadsTo : {secret, rootOnly + "/made.png"}) {
        SCOPED_TRACE(leadsTo);
        const std::string link = shared + "/evil_strip.png";
        std::error_code ignored;
        fs::remove(link, ignored);
        TChildOptions asNobody;
        asNobody.unprivileged = true;
        const int planted = RunInChild(
            [&] {
                std::error_code error;
                fs::create_symlink(leadsTo, link, error);
                return error ? 1 : 0;
            },
            asNobody);
        ASSERT_EQ(planted, 0) << "the account without privileges plants the link";
        ASSERT_EQ(OwnerOf(link), UnprivilegedOwner());

        TKernelSetting protect("fs.protected_symlinks", 1);
        if (!protect.Set())
            GTEST_SKIP() << "fs.protected_symlinks cannot be set here (not root, or /proc is read-only)";
        TString reason;
        PReplacementStream stream = TReplacementStream::Open(StringFromBytes(link), &reason);
        EXPECT_EQ(stream, nullptr);
        EXPECT_EQ(BytesFromString(reason), "Permission denied");
        EXPECT_EQ(ReadFileBytes(secret), kOld);
        EXPECT_EQ(FileModeBits(secret), 0600);
        EXPECT_EQ(Entries(rootOnly), std::vector<std::string>{"secret"}) << "nothing made through the link";
        EXPECT_EQ(Entries(shared), std::vector<std::string>{"evil_strip.png"});
    }
}

// An ordinary user saves over a file that is not theirs but that they may
// write, in a sticky folder: the kernel refuses the rename (EPERM), and the
// file is written in place, as `>` would, keeping its owner and mode.
TEST(KernelRules, AnotherUsersWritableFileInAStickyFolderIsWrittenInPlace)
{
    if (!CanActAsAnotherUser())
        GTEST_SKIP() << "needs the superuser to own a file and an account without privileges to save";
    TempDir dir;
    const std::string shared = StickyFolder(dir);
    if (const std::string why = UnprivilegedCannotReach(shared); !why.empty())
        GTEST_SKIP() << why;
    const std::string target = shared + "/out.png";
    WriteFileBytes(target, kOld);
    fs::permissions(target, fs::perms(0666));

    TChildOptions asNobody;
    asNobody.unprivileged = true;
    EXPECT_EQ(RunInChild([&] { return Save(target, Act::Commit); }, asNobody), 1);
    EXPECT_EQ(ReadFileBytes(target), NewBytes()) << "cut after the new bytes";
    EXPECT_EQ(OwnerOf(target), ProcessOwner());
    EXPECT_EQ(FileModeBits(target), 0666);
    EXPECT_EQ(Entries(shared), std::vector<std::string>{"out.png"}) << "no temporary file is left";
}

// A file bind-mounted at the target (a container's volume): the rename is
// refused (EBUSY) and the mounted file is written in place.
TEST(KernelRules, AFileMountedAtTheTargetIsWrittenInPlace)
{
    if (!HasPermissionBits() || !IsSuperUser())
        GTEST_SKIP() << "only the superuser may mount";
    TempDir dir;
    const std::string target = dir.File("out.png"), volume = dir.File("volume.png");
    const Bytes underneath(1000, 'u');
    WriteFileBytes(target, underneath);
    WriteFileBytes(volume, kOld);
    fs::permissions(volume, fs::perms(0640));
    if (!BindMount(volume, target))
        GTEST_SKIP() << "mount --bind is not permitted here";
    struct TMounted {
        std::string at;
        ~TMounted() { Unmount(at); }
    } mounted{target};

    EXPECT_EQ(Save(target, Act::Commit), 1);
    EXPECT_EQ(ReadFileBytes(volume), NewBytes()) << "the mounted file gets the bytes, cut after them";
    EXPECT_EQ(FileModeBits(volume), 0640);
    ASSERT_EQ(Unmount(target), 1);
    mounted.at.clear();
    EXPECT_EQ(ReadFileBytes(target), underneath) << "the file under the mount is not touched";
    EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"out.png", "volume.png"}));
}

// A file mounted at the target, its new length more than its disk has room
// for: the reservation fails before a byte is written, and the old file and
// the folder stay as they were. Injected where no disk can be filled.
TEST(KernelRules, AFullDiskFailsAWriteInPlaceBeforeItsFirstByte)
{
    if (PathsHaveDrives())
        GTEST_SKIP() << "Windows writes in place only where the temporary file is refused";
    TempDir dir;
    const std::string target = dir.File("out.png");
    const Bytes shortOld(1000, 'u');
    {
        SCOPED_TRACE("the rename refused and the disk full, injected");
        WriteFileBytes(target, shortOld);
        TSaveFaults faults(-1, false, true);
        faults.FillDisk();
        TString reason;
        PReplacementStream stream = TReplacementStream::Open(StringFromBytes(target), &reason);
        ASSERT_TRUE(stream);
        const Bytes bytes = NewBytes();
        stream->WriteBytes(bytes.data(), int(bytes.size()));
        EXPECT_EQ(stream->Commit(&reason), 0);
        EXPECT_EQ(BytesFromString(reason), "No space left on device");
        EXPECT_EQ(ReadFileBytes(target), shortOld);
        EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"out.png"});
    }
    if (!HasPermissionBits() || !IsSuperUser())
        GTEST_SKIP() << "only the superuser may mount a small disk and a file at the target";
    const std::string disk = dir.File("disk");
    fs::create_directory(disk);
    if (!MountSmallDisk(disk, 64 * 1024))
        GTEST_SKIP() << "no memory file system can be mounted here";
    struct TMounted {
        std::vector<std::string> at;
        ~TMounted()
        {
            for (auto it = at.rbegin(); it != at.rend(); ++it)
                Unmount(*it);
        }
    } mounted{{disk}};
    const std::string volume = disk + "/volume.png";
    WriteFileBytes(volume, shortOld);
    if (!BindMount(volume, target))
        GTEST_SKIP() << "mount --bind is not permitted here";
    mounted.at.push_back(target);
    SCOPED_TRACE("a file mounted at the target, on a disk too small");
    TString reason;
    PReplacementStream stream = TReplacementStream::Open(StringFromBytes(target), &reason);
    ASSERT_TRUE(stream) << BytesFromString(reason);
    const Bytes bytes = NewBytes();
    stream->WriteBytes(bytes.data(), int(bytes.size()));
    EXPECT_EQ(stream->Commit(&reason), 0);
    EXPECT_EQ(BytesFromString(reason), "No space left on device");
    EXPECT_EQ(ReadFileBytes(volume), shortOld) << "not a byte of the old file is touched";
    EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"disk", "out.png"}))
        << "no temporary file is left";
}

// --- Where the file lies -----------------------------------------------------
//
// The folder that holds the file is found by following the name's links one
// by one, each read in its own folder, and everything after is done relative
// to an open handle on that folder: no /proc, no full path, and a folder
// renamed meanwhile changes nothing.

// Links of links: out.png -> a/hop.png -> ../b/real.png; dangling.png ->
// b/made.png. Empty when made, else why not.
std::string MakeLinkChain(const std::string &dir)
{
    fs::create_directory(dir + "/a");
    fs::create_directory(dir + "/b");
    WriteFileBytes(dir + "/b/real.png", kOld);
    std::string why = Link("a/hop.png", dir + "/out.png");
    if (why.empty())
        why = Link("../b/real.png", dir + "/a/hop.png");
    if (why.empty())
        why = Link("b/made.png", dir + "/dangling.png");
    return why;
}

TEST(WhereTheFileLies, FoundWithoutProc)
{
    TempDir dir;
    if (const std::string why = MakeLinkChain(dir.Path().string()); !why.empty())
        GTEST_SKIP() << why;
    // 0 saved both, 1 and 2 which failed, 100 no /proc could be hidden.
    const int result = RunInChild([&] {
        if (!HideProcInThisProcess().empty())
            return 100;
        if (Save(dir.File("out.png"), Act::Commit) != 1)
            return 1;
        return Save(dir.File("dangling.png"), Act::Commit) == 1 ? 0 : 2;
    });
    if (result == 100 || result == -1)
        GTEST_SKIP() << "no mount namespace without /proc here (needs the superuser)";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFileBytes(dir.File("b/real.png")), NewBytes()) << "replaced where it lies";
    EXPECT_EQ(ReadFileBytes(dir.File("b/made.png")), NewBytes()) << "made where the link points";
    EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"a", "b", "dangling.png", "out.png"}));
    EXPECT_EQ(Entries(dir.File("a")), std::vector<std::string>{"hop.png"});
    EXPECT_EQ(Entries(dir.File("b")), (std::vector<std::string>{"made.png", "real.png"}))
        << "no temporary file is left";
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.File("out.png"))));
}

// Removes a folder below the working one by relative names only.
void RemoveByRelativeNames(const fs::path &name)
{
    fs::current_path(name);
    for (const fs::directory_entry &e : fs::directory_iterator("."))
        if (e.is_directory() && !e.is_symlink())
            RemoveByRelativeNames(e.path().filename());
        else
            fs::remove(e.path().filename());
    fs::current_path("..");
    fs::remove(name);
}

// A real path longer than PATH_MAX (4096 bytes on Linux), reached through
// two links whose targets each stay within it: no full path of the file can
// be opened. Made, saved and checked by relative names in a child process,
// which may change its working folder.
TEST(WhereTheFileLies, FoundWhereItsPathIsLongerThanPathMax)
{
    TempDir dir;
    const std::string part(200, 'd');
    std::string half; // 12 folders, about 2400 bytes
    for (int i = 0; i < 12; ++i)
        half += part + "/";
    // 0 saved and checked; 1 no such folders or links here; 2 not saved; 3
    // not where it lies, or a file left.
    const int result = RunInChild([&] {
        try {
            fs::current_path(dir.Path());
            for (int round = 0; round < 2; ++round) {
                for (int i = 0; i < 12; ++i) {
                    fs::create_directory(part);
                    fs::current_path(part);
                }
                if (round == 0)
                    fs::create_symlink(half + "real.png", "hop.png");
            }
            WriteFileBytes("real.png", kOld);
            fs::current_path(dir.Path());
            fs::create_symlink(half + "hop.png", "out.png");
        } catch (const fs::filesystem_error &) {
            return 1;
        }
        const int saved = Save("out.png", Act::Commit);
        fs::current_path(half);
        fs::current_path(half);
        const bool inPlace =
            ReadFileBytes("real.png") == NewBytes() && Entries(".") == std::vector<std::string>{"real.png"};
        fs::current_path(dir.Path());
        RemoveByRelativeNames(part);
        return saved != 1 ? 2 : inPlace ? 0 : 3;
    });
    if (result == -1 || result == 1)
        GTEST_SKIP() << "no child process here, or no folders that deep with links";
    EXPECT_EQ(result, 0) << "2: not saved; 3: not where it lies, or a file left";
}

// The folder renamed between the opening and the end: the save goes on in
// it under its new name, and leaves no temporary file behind whatever way
// it ends.
TEST(WhereTheFileLies, AFolderRenamedDuringTheSaveIsFollowed)
{
    if (PathsHaveDrives())
        GTEST_SKIP() << "Windows refuses to rename a folder that holds an open file";
    for (const Act act : {Act::Commit, Act::Drop, Act::Signal}) {
        SCOPED_TRACE(int(act));
        if (act == Act::Signal && !HasSignals())
            continue;
        TempDir dir;
        fs::create_directory(dir.File("sub"));
        WriteFileBytes(dir.File("sub/out.png"), kOld);
        auto save = [&] {
            PReplacementStream stream = TReplacementStream::Open(StringFromBytes(dir.File("sub/out.png")));
            if (!stream)
                return 2;
            const Bytes bytes = NewBytes();
            stream->WriteBytes(bytes.data(), int(bytes.size()));
            fs::rename(dir.File("sub"), dir.File("moved"));
            if (act == Act::Signal)
                std::raise(SIGTERM);
            return act == Act::Commit ? stream->Commit() : 0;
        };
        const int result = act == Act::Signal ? RunInChild(save) : save();
        EXPECT_EQ(result, act == Act::Commit ? 1 : act == Act::Drop ? 0 : -1);
        EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"moved"});
        EXPECT_EQ(Entries(dir.File("moved")), std::vector<std::string>{"out.png"})
            << "no temporary file is left";
        EXPECT_EQ(ReadFileBytes(dir.File("moved/out.png")), act == Act::Commit ? NewBytes() : kOld);
    }
}

// --- What a replacement keeps and loses ---------------------------------------
//
// A replaced file is a new file under the old name: its mode and owner are
// set again, but whatever else the kernel kept on the old one stays there.

// Skips the test where the old file cannot be made as the case needs.
class WhatAReplacementLoses : public testing::Test {
  protected:
    void SetUp() override
    {
        if (!HasPermissionBits())
            GTEST_SKIP() << "ReplaceFileW keeps what Windows keeps; these are the rules of a POSIX rename";
        WriteFileBytes(_target, kOld);
        fs::permissions(_target, fs::perms(0644));
    }

    TempDir _dir;
    const std::string _target = _dir.File("out.png");
};

TEST_F(WhatAReplacementLoses, AHardLinkToTheOldFileKeepsTheOldBytes)
{
    const std::string other = _dir.File("other.png");
    std::error_code error;
    fs::create_hard_link(_target, other, error);
    if (error)
        GTEST_SKIP() << "no hard links here: " << error.message();
    EXPECT_EQ(Save(_target, Act::Commit), 1);
    EXPECT_EQ(ReadFileBytes(_target), NewBytes());
    EXPECT_EQ(ReadFileBytes(other), kOld);
}

TEST_F(WhatAReplacementLoses, ExtendedAttributesAreNotCopied)
{
    if (SetUserAttribute(_target, "origin", "camera") != 1)
        GTEST_SKIP() << "the file system here takes no user extended attributes";
    ASSERT_EQ(HasUserAttribute(_target, "origin"), 1);
    EXPECT_EQ(Save(_target, Act::Commit), 1);
    EXPECT_EQ(ReadFileBytes(_target), NewBytes());
    EXPECT_EQ(HasUserAttribute(_target, "origin"), 0);
}

TEST_F(WhatAReplacementLoses, AccessListsAreNotCopied)
{
    if (UnprivilegedOwner().user < 0 || GrantReadByAccessList(_target, UnprivilegedOwner().user) != 1)
        GTEST_SKIP() << "the file system here takes no access-control lists";
    ASSERT_EQ(HasAccessList(_target), 1);
    EXPECT_EQ(Save(_target, Act::Commit), 1);
    EXPECT_EQ(ReadFileBytes(_target), NewBytes());
    EXPECT_EQ(HasAccessList(_target), 0);
}

// --- A fault in every step ----------------------------------------------------
//
// A save runs once without a fault to learn its steps, then once more for
// each step N with step N failing as the system would fail it.

const char *StepName(TSaveStep step)
{
    switch (step) {
    case TSaveStep::Open: return "open";
    case TSaveStep::CreateTemporary: return "create the temporary file";
    case TSaveStep::Read: return "read back";
    case TSaveStep::Write: return "write";
    case TSaveStep::Reserve: return "reserve the new length";
    case TSaveStep::Sync: return "sync";
    case TSaveStep::Truncate: return "truncate";
    case TSaveStep::SetMode: return "set the mode";
    case TSaveStep::SetOwner: return "set the owner";
    case TSaveStep::SetMarks: return "set the marks";
    case TSaveStep::DeleteOnClose: return "mark for deletion";
    case TSaveStep::Rename: return "rename";
    case TSaveStep::Replace: return "replace";
    case TSaveStep::SyncFolder: return "sync the folder";
    case TSaveStep::Close: return "close";
    case TSaveStep::CloseUnwritten: return "close an unwritten file";
    case TSaveStep::Remove: return "remove";
    }
    return "?";
}

// Permissions, owner and marks are kept as far as the process and the file
// system allow; the folder sync only makes a finished rename outlast a
// crash. Closing a written file (a close that follows writes) fails the
// save, closing one that was only looked at, read or tried does not.
bool FaultFailsTheSave(TSaveStep step, bool afterTheWrites)
{
    switch (step) {
    case TSaveStep::SetMode:
    case TSaveStep::SetOwner:
    case TSaveStep::SetMarks:
    case TSaveStep::SyncFolder:
    case TSaveStep::CloseUnwritten: return false;
    case TSaveStep::Close: return afterTheWrites;
    default: return true;
    }
}

// Several buffers' worth, so that the bytes take several writes.
Bytes FaultBytes() { return PatternBytes(300000); }

// Longer than the new bytes, so that a file written in place must be cut.
const Bytes kLongOld(400000, 'o');

// Where the new bytes go when the save cannot replace the old file.
enum class InPlace {
    No,
    TemporaryRefused,   // the folder takes no temporary file: the target is written in place
    RenameRefused,      // the rename is refused (a sticky folder): the temporary's bytes are written in place
    TemporaryElsewhere, // the folder takes no temporary file: one in /tmp is copied in place (POSIX)
};

struct FaultCase {
    const char *name;
    bool oldFile;    // the target is there before the save
    bool otherOwner; // ... and belongs to the account without privileges
    InPlace inPlace;
};

void PrintTo(const FaultCase &c, std::ostream *os) { *os << c.name; }

const FaultCase kFaultCases[] = {
    {"TargetAbsent", false, false, InPlace::No},
    {"TargetExists", true, false, InPlace::No},
    {"TargetOfAnotherOwner", true, true, InPlace::No},
    {"TargetWrittenInPlace", true, false, InPlace::TemporaryRefused},
    {"TargetRenameRefused", true, false, InPlace::RenameRefused},
    {"TargetsFolderTakesNoTemporary", true, false, InPlace::TemporaryElsewhere},
};

struct FaultRun {
    int result = 0;
    TString reason;
    std::vector<TSaveStep> steps;
};

// Writes in the encoder's piece size; the stream is gone before the
// faults are.
FaultRun SaveWithFault(const std::string &target, int failAt, InPlace inPlace)
{
    TSaveFaults faults(failAt, inPlace == InPlace::TemporaryRefused, inPlace == InPlace::RenameRefused);
    if (inPlace == InPlace::TemporaryElsewhere)
        faults.RefuseTemporariesBesideTheTarget();
    FaultRun run;
    if (PReplacementStream stream = TReplacementStream::Open(StringFromBytes(target), &run.reason)) {
        const Bytes bytes = FaultBytes();
        for (size_t at = 0; at < bytes.size(); at += 8192)
            stream->WriteBytes(bytes.data() + at, int(std::min<size_t>(8192, bytes.size() - at)));
        run.result = stream->Commit(&run.reason);
    }
    run.steps = faults.Steps();
    return run;
}

// A direct write that failed holds the new bytes up to some point and the
// old ones after it, or all the new bytes once it was cut.
bool NewBytesThenOld(const Bytes &file, const Bytes &fresh, const Bytes &old)
{
    if (file == fresh)
        return true;
    size_t same = 0;
    while (same < file.size() && same < fresh.size() && file[same] == fresh[same])
        ++same;
    Bytes expected(fresh.begin(), fresh.begin() + same);
    if (same < old.size())
        expected.insert(expected.end(), old.begin() + same, old.end());
    return file == expected;
}

class EveryStepFails : public testing::TestWithParam<FaultCase> {};

TEST_P(EveryStepFails, TheSaveFailsWholeOrSucceedsWhole)
{
    const FaultCase &c = GetParam();
    if (c.otherOwner && !(HasPermissionBits() && IsSuperUser() && UnprivilegedOwner().user >= 0))
        GTEST_SKIP() << "only the superuser can give the old file to another user";
    if ((c.inPlace == InPlace::RenameRefused || c.inPlace == InPlace::TemporaryElsewhere) &&
        PathsHaveDrives())
        GTEST_SKIP() << "Windows writes in place only where the temporary file is refused";
    // Copied from a temporary file, not written as the bytes come.
    const bool copied = c.inPlace == InPlace::RenameRefused || c.inPlace == InPlace::TemporaryElsewhere;
    TempDir dir;
    const std::string target = dir.File("out.png");
    bool hidden = false;
    auto prepare = [&] {
        std::error_code ignored;
        // A temporary file kept by a failure before is gone too.
        for (const std::string &name : Entries(dir.Path()))
            fs::remove(dir.File(name), ignored);
        if (!c.oldFile)
            return;
        WriteFileBytes(target, kLongOld);
        if (HasPermissionBits())
            fs::permissions(target, fs::perms(0640));
        if (c.otherOwner) {
            ASSERT_EQ(SetOwner(target, UnprivilegedOwner()), 1);
        }
        // Windows sets the mark again on the new file, a step of its own.
        hidden = HideFile(target) == 1;
    };

    ASSERT_NO_FATAL_FAILURE(prepare());
    const FaultRun clean = SaveWithFault(target, -1, c.inPlace);
    ASSERT_EQ(clean.result, 1) << BytesFromString(clean.reason);
    EXPECT_EQ(ReadFileBytes(target), FaultBytes());
    if (c.oldFile && HasPermissionBits()) {
        EXPECT_EQ(FileModeBits(target), 0640);
        EXPECT_EQ(OwnerOf(target), c.otherOwner ? UnprivilegedOwner() : ProcessOwner());
    }
    // Every kind of step is there to be failed.
    auto count = [&clean](TSaveStep step) {
        return std::count(clean.steps.begin(), clean.steps.end(), step);
    };
    EXPECT_GE(count(TSaveStep::Write), 3);
    EXPECT_EQ(count(TSaveStep::Sync), copied ? 2 : 1);
    EXPECT_GE(count(TSaveStep::Close), 1);
    if (c.inPlace == InPlace::TemporaryRefused) {
        EXPECT_EQ(count(TSaveStep::Truncate), 1);
        EXPECT_EQ(count(TSaveStep::Rename) + count(TSaveStep::Replace), 0);
    } else if (copied) {
        // Beside the target, refused, then in /tmp.
        EXPECT_EQ(count(TSaveStep::CreateTemporary), c.inPlace == InPlace::TemporaryElsewhere ? 2 : 1);
        EXPECT_EQ(count(TSaveStep::Rename), c.inPlace == InPlace::RenameRefused ? 1 : 0);
        EXPECT_GE(count(TSaveStep::Read), 3) << "the bytes are read back in pieces";
        EXPECT_EQ(count(TSaveStep::Reserve), 1) << "the new length is reserved before the first byte";
        EXPECT_EQ(count(TSaveStep::Remove), 1);
        EXPECT_EQ(count(TSaveStep::Truncate), 1);
    } else {
        EXPECT_EQ(count(TSaveStep::CreateTemporary), 1);
        EXPECT_EQ(count(c.oldFile && PathsHaveDrives() ? TSaveStep::Replace : TSaveStep::Rename), 1);
        // POSIX gives a replacement the old file's mode (a new file keeps
        // the one the kernel made it with), and syncs the folder after the
        // rename; Windows' move writes through.
        if (HasPermissionBits()) {
            EXPECT_EQ(count(TSaveStep::SetMode), c.oldFile ? 1 : 0);
            EXPECT_EQ(count(TSaveStep::SyncFolder), 1);
        }
        if (c.otherOwner) {
            EXPECT_EQ(count(TSaveStep::SetOwner), 1);
        }
        if (hidden) {
            EXPECT_EQ(count(TSaveStep::SetMarks), 1);
        }
    }

    // Whether a step comes after writes that no close has ended yet, and
    // whether the copy into a target whose rename was refused has begun
    // (its new length reserved).
    std::vector<bool> afterWrites(clean.steps.size()), copying(clean.steps.size());
    for (size_t n = 1; n < clean.steps.size(); ++n) {
        afterWrites[n] = clean.steps[n - 1] == TSaveStep::Write ||
                         (clean.steps[n - 1] != TSaveStep::Close && afterWrites[n - 1]);
        copying[n] = clean.steps[n - 1] == TSaveStep::Reserve || copying[n - 1];
    }
    for (size_t n = 0; n < clean.steps.size(); ++n) {
        const TSaveStep step = clean.steps[n];
        SCOPED_TRACE("step " + std::to_string(n) + ", " + StepName(step));
        ASSERT_NO_FATAL_FAILURE(prepare());
        const FaultRun run = SaveWithFault(target, int(n), c.inPlace);
        ASSERT_GT(run.steps.size(), n);
        EXPECT_TRUE(std::equal(clean.steps.begin(), clean.steps.begin() + n + 1, run.steps.begin()))
            << "the same steps up to the fault";
        EXPECT_EQ(run.result, FaultFailsTheSave(step, afterWrites[n]) ? 0 : 1);
        std::vector<std::string> left =
            c.oldFile || run.result == 1 ? std::vector<std::string>{"out.png"} : std::vector<std::string>{};
        if (run.result == 1) {
            EXPECT_EQ(ReadFileBytes(target), FaultBytes());
        } else if (copying[n]) {
            // The old bytes are going: the temporary file stays, whole, and
            // the reason says where (beside the target, or in /tmp).
            const std::string reason = BytesFromString(run.reason);
            const std::string prefix = BytesFromString(InjectedFaultReason()) + "; the new PNG is kept in ";
            ASSERT_TRUE(reason.starts_with(prefix)) << reason;
            const std::string kept = reason.substr(prefix.size());
            EXPECT_EQ(fs::path(kept).parent_path(),
                      c.inPlace == InPlace::TemporaryElsewhere ? fs::path("/tmp") : dir.Path());
            EXPECT_TRUE(fs::path(kept).filename().string().starts_with(".cubestrip-"));
            EXPECT_EQ(ReadFileBytes(kept), FaultBytes());
            EXPECT_TRUE(NewBytesThenOld(ReadFileBytes(target), FaultBytes(), kLongOld));
            std::error_code ignored;
            fs::remove(kept, ignored);
        } else {
            // The reason of the call that failed, not of a later one.
            EXPECT_EQ(BytesFromString(run.reason), BytesFromString(InjectedFaultReason()));
            if (!c.oldFile) {
                EXPECT_FALSE(FileExists(target));
            } else if (c.inPlace != InPlace::TemporaryRefused) {
                EXPECT_EQ(ReadFileBytes(target), kLongOld) << "the old file is intact";
            } else {
                EXPECT_TRUE(NewBytesThenOld(ReadFileBytes(target), FaultBytes(), kLongOld));
            }
        }
        EXPECT_EQ(Entries(dir.Path()), left) << "no other temporary file is left";
    }

    // An ending signal at any step, sent to the process: the target is the
    // old file or the new one, whole (but for a direct write), and no
    // temporary file is left.
    if (!HasSignals() || c.otherOwner)
        return;
    for (size_t n = 0; n < clean.steps.size(); ++n) {
        SCOPED_TRACE("signal at step " + std::to_string(n) + ", " + StepName(clean.steps[n]));
        ASSERT_NO_FATAL_FAILURE(prepare());
        const std::vector<std::string> before = Entries("/tmp");
        RunInChild([&] {
            // A second thread, as the strip's builder is, which takes the
            // signal whenever the saving thread holds it back.
            std::thread([] { std::this_thread::sleep_for(std::chrono::hours(1)); }).detach();
            TSaveFaults faults(-1, c.inPlace == InPlace::TemporaryRefused,
                               c.inPlace == InPlace::RenameRefused);
            if (c.inPlace == InPlace::TemporaryElsewhere)
                faults.RefuseTemporariesBesideTheTarget();
            faults.SignalAt(int(n));
            if (PReplacementStream stream = TReplacementStream::Open(StringFromBytes(target))) {
                const Bytes bytes = FaultBytes();
                stream->WriteBytes(bytes.data(), int(bytes.size()));
                return stream->Commit();
            }
            return 0;
        });
        const bool there = FileExists(target);
        if (c.inPlace == InPlace::TemporaryRefused) {
            EXPECT_TRUE(NewBytesThenOld(ReadFileBytes(target), FaultBytes(), kLongOld));
        } else if (there) {
            const Bytes now = ReadFileBytes(target);
            EXPECT_TRUE(now == FaultBytes() || (c.oldFile && now == kLongOld)) << "old or new, whole";
        }
        EXPECT_EQ(Entries(dir.Path()),
                  there ? std::vector<std::string>{"out.png"} : std::vector<std::string>{})
            << "no temporary file is left";
        // None in /tmp either (other runs may have theirs there, of other sizes).
        for (const std::string &name : c.inPlace == InPlace::TemporaryElsewhere ? Entries("/tmp") : before) {
            std::error_code ignored;
            if (name.starts_with(".cubestrip-") && !std::binary_search(before.begin(), before.end(), name)) {
                EXPECT_NE(fs::file_size("/tmp/" + name, ignored), FaultBytes().size()) << name;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Saves, EveryStepFails, testing::ValuesIn(kFaultCases),
                         [](const testing::TestParamInfo<FaultCase> &info) { return info.param.name; });

} // namespace

namespace {

// "NUL" names the null device in every folder on Windows: the bytes go
// straight to it, and the folder gets no temporary file and no file NUL.
TEST(ReplacementStream, WindowsDeviceNamesAreWrittenDirectly)
{
    if (!PathsHaveDrives())
        GTEST_SKIP() << "NUL is a device name on Windows only; POSIX devices are in the table above";
    TempDir dir;
    for (const std::string &name : {std::string("NUL"), dir.File("NUL")}) {
        TString reason;
        auto s = TReplacementStream::Open(StringFromBytes(name), &reason);
        ASSERT_NE(s, nullptr) << name << ": " << BytesFromString(reason);
        const Bytes png(5000, 0x89);
        EXPECT_EQ(s->WriteBytes(png.data(), int(png.size())), int(png.size()));
        EXPECT_EQ(s->Commit(&reason), 1) << name << ": " << BytesFromString(reason);
    }
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

} // namespace
