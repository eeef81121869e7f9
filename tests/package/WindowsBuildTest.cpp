// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

// The Windows program, cross-built into build-windows/ and run under wine,
// must write the same bytes as this build: same decoders, same resampling,
// same libpng and zlib releases. And the file itself, read as Windows reads
// it, must say what it is and need nothing but Windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ConverterTestSupport.h"
#include "ProgramRunner.h"
#include "TestPlatform.h"
#include "TestSupport.h"
#include "tests/fixtures/JpegFiles.h"

namespace fs = std::filesystem;

namespace {

// Smooth gradients with a fine pattern on top, so that every shrink factor
// averages differing pixels.
void Sky(int x, int y, uint8_t rgb[3])
{
    rgb[0] = uint8_t(x * 255 / 191 ^ (y & 7) * 9);
    rgb[1] = uint8_t(y * 255 / 255 + (x * y) % 13);
    rgb[2] = uint8_t((x + 2 * y) * 37 % 251);
}

// The parts of a PE file the checks below read: sections, the import table
// and the resource tree. Offsets are checked against the file, so a broken
// file fails the checks instead of the test program.
class PeFile {
  public:
    struct Section {
        std::string name;
        uint32_t address = 0, size = 0, fileOffset = 0, fileSize = 0;
    };

    explicit PeFile(std::vector<uint8_t> bytes) : _bytes(std::move(bytes))
    {
        const uint32_t pe = U32(0x3c);
        if (U32(pe) != 0x4550 || U16(pe + 24) != 0x20b) // "PE\0\0", PE32+
            return;
        const uint32_t sections = U16(pe + 6), symbols = U32(pe + 12), symbolCount = U32(pe + 16);
        const uint32_t optional = pe + 24, table = optional + U16(pe + 20);
        for (uint32_t i = 0; i < 16 && i < U32(optional + 108); ++i)
            _directories[i] = U32(optional + 112 + 8 * i);
        for (uint32_t i = 0; i < sections; ++i) {
            const uint32_t at = table + 40 * i;
            Section s;
            s.name = Text(at, 8);
            // Names past eight characters stand in the string table as "/N".
            if (!s.name.empty() && s.name[0] == '/' && symbols != 0)
                s.name = Text(symbols + 18 * symbolCount + uint32_t(std::atoi(s.name.c_str() + 1)), 64);
            s.size = U32(at + 8);
            s.address = U32(at + 12);
            s.fileSize = U32(at + 16);
            s.fileOffset = U32(at + 20);
            _sections.push_back(s);
        }
    }

    bool Valid() const { return !_sections.empty(); }
    const std::vector<Section> &Sections() const { return _sections; }

    // The names of the DLLs the program imports from.
    std::vector<std::string> Imports() const
    {
        std::vector<std::string> dlls;
        for (uint32_t at = Offset(_directories[1]); at != 0 && U32(at + 12) != 0; at += 20)
            dlls.push_back(Text(Offset(U32(at + 12)), 256));
        return dlls;
    }

    // The bytes of resource type/id in its first language; empty when none.
    std::vector<uint8_t> Resource(uint32_t type, uint32_t id) const
    {
        const uint32_t root = Offset(_directories[2]);
        if (root == 0)
            return {};
        uint32_t entry = 0;
        for (uint32_t key : {type, id, ~0u}) {
            const uint32_t dir = root + (entry & 0x7fffffff);
            const uint32_t count = U16(dir + 12) + U16(dir + 14);
            entry = 0;
            for (uint32_t i = 0; i < count && entry == 0; ++i)
                if (key == ~0u || U32(dir + 16 + 8 * i) == key)
                    entry = U32(dir + 16 + 8 * i + 4);
            if ((entry & 0x80000000u) == 0 && key != ~0u)
                return {};
        }
        const uint32_t data = Offset(U32(root + entry)), size = U32(root + entry + 4);
        if (data == 0 || uint64_t(data) + size > _bytes.size())
            return {};
        return std::vector<uint8_t>(_bytes.begin() + data, _bytes.begin() + data + size);
    }

  private:
    uint32_t U16(uint64_t at) const { return at + 2 <= _bytes.size() ? _bytes[at] | _bytes[at + 1] << 8 : 0; }
    uint32_t U32(uint64_t at) const { return U16(at) | U16(at + 2) << 16; }
    std::string Text(uint64_t at, size_t most) const
    {
        std::string text;
        for (; at < _bytes.size() && text.size() < most && _bytes[at] != 0; ++at)
            text += char(_bytes[at]);
        return text;
    }
    // The file offset of a virtual address; 0 when no section holds it.
    uint32_t Offset(uint32_t address) const
    {
        for (const Section &s : _sections)
            if (address >= s.address && address - s.address < std::max(s.size, s.fileSize))
                return s.fileOffset + (address - s.address);
        return 0;
    }

    std::vector<uint8_t> _bytes;
    std::vector<Section> _sections;
    uint32_t _directories[16] = {};
};

// A VS_VERSIONINFO tree: the fixed file version and every string it holds.
struct VersionInfo {
    uint32_t fileVersion[4] = {};
    uint32_t productVersion[4] = {};
    std::map<std::string, std::string> strings;
};

// Walks one node of the tree and its children: length, value length, type
// (1: text, value counted in UTF-16 units), key, value, children, each part
// aligned to four bytes.
void ReadVersionNode(const std::vector<uint8_t> &b, size_t at, size_t end, VersionInfo &info)
{
    auto u16 = [&](size_t i) -> uint32_t { return i + 2 <= end ? b[i] | b[i + 1] << 8 : 0; };
    auto text = [&](size_t &i, size_t units) {
        std::string s;
        for (; i + 2 <= end && units-- > 0 && u16(i) != 0; i += 2)
            s += u16(i) < 128 ? char(u16(i)) : '?';
        return s;
    };
    auto align = [](size_t i) { return (i + 3) & ~size_t(3); };
    const size_t length = u16(at), valueLength = u16(at + 2), type = u16(at + 4);
    if (length < 6 || at + length > end)
        return;
    end = at + length;
    size_t i = at + 6;
    const std::string key = text(i, 256);
    i = align(i + 2);
    const size_t value = i;
    // VS_FIXEDFILEINFO: its signature, then each version as two 32-bit
    // halves, most significant first, 16 bits a part.
    if (key == "VS_VERSION_INFO" && valueLength >= 52 && u16(value) == 0x04bd && u16(value + 2) == 0xfeef) {
        for (int part = 0; part < 4; ++part) {
            const size_t half = 4 * (part / 2) + (part % 2 == 0 ? 2 : 0);
            info.fileVersion[part] = u16(value + 8 + half);
            info.productVersion[part] = u16(value + 16 + half);
        }
    }
    if (type == 1 && valueLength > 0) {
        size_t v = value;
        info.strings[key] = text(v, valueLength);
    }
    for (i = align(value + (type == 1 ? 2 * valueLength : valueLength)); i + 6 <= end;) {
        const size_t child = u16(i);
        if (child == 0)
            break;
        ReadVersionNode(b, i, end, info);
        i = align(i + child);
    }
}

std::string Lower(std::string text)
{
    for (char &c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

class WindowsProgramFile : public testing::Test {
  protected:
    void SetUp() override
    {
        if (!fs::exists(Utf8Path(CS_WINDOWS_PROGRAM)))
            GTEST_SKIP() << "no Windows build at " << CS_WINDOWS_PROGRAM
                         << " (scripts/build-windows.sh makes it)";
        _pe = std::make_unique<PeFile>(ReadFileBytes(CS_WINDOWS_PROGRAM));
        ASSERT_TRUE(_pe->Valid()) << CS_WINDOWS_PROGRAM << " is not a 64-bit PE file";
    }
    std::unique_ptr<PeFile> _pe;
};

TEST_F(WindowsProgramFile, VersionResourceNamesTheProjectVersionAndTheLicence)
{
    const std::vector<uint8_t> resource = _pe->Resource(16, 1); // RT_VERSION
    ASSERT_FALSE(resource.empty()) << "no version resource";
    VersionInfo info;
    ReadVersionNode(resource, 0, resource.size(), info);
    EXPECT_EQ(info.strings["FileVersion"], CS_VERSION);
    EXPECT_EQ(info.strings["ProductVersion"], CS_VERSION);
    const std::string version = std::to_string(info.fileVersion[0]) + "." +
                                std::to_string(info.fileVersion[1]) + "." +
                                std::to_string(info.fileVersion[2]);
    EXPECT_EQ(version, CS_VERSION);
    EXPECT_EQ(info.fileVersion[3], 0u);
    EXPECT_EQ(std::vector<uint32_t>(info.productVersion, info.productVersion + 4),
              std::vector<uint32_t>(info.fileVersion, info.fileVersion + 4));
    EXPECT_EQ(info.strings["ProductName"], "cubestrip");
    EXPECT_EQ(info.strings["OriginalFilename"], "cubestrip.exe");
    EXPECT_NE(info.strings["FileDescription"].find("cube-map"), std::string::npos)
        << info.strings["FileDescription"];
    EXPECT_EQ(info.strings["LegalCopyright"], "Copyright 2026 The cubestrip authors. MIT licence.");
}

TEST_F(WindowsProgramFile, ManifestDeclaresWindows10And11AndLongPaths)
{
    const std::vector<uint8_t> resource = _pe->Resource(24, 1); // RT_MANIFEST, for the process
    ASSERT_FALSE(resource.empty()) << "no application manifest";
    const std::string manifest(resource.begin(), resource.end());
    EXPECT_NE(manifest.find("<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"),
              std::string::npos)
        << manifest;
    EXPECT_NE(manifest.find("<ws2:longPathAware>true</ws2:longPathAware>"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find("version=\"" + std::string(CS_VERSION) + ".0\""), std::string::npos) << manifest;
}

TEST_F(WindowsProgramFile, HasNoDebugSectionsAndNeedsOnlyWindowsOwnDlls)
{
    for (const PeFile::Section &section : _pe->Sections()) {
        EXPECT_NE(section.name.rfind(".debug", 0), 0u) << section.name;
        // A long name ("/N") needs the symbol table, which the program
        // ships without.
        EXPECT_NE(section.name.rfind("/", 0), 0u) << section.name;
    }
    // The system's own libraries; the compiler's runtimes, zlib and libpng
    // are linked in.
    const std::vector<std::string> system = {"kernel32.dll", "msvcrt.dll", "user32.dll", "advapi32.dll",
                                             "shell32.dll",  "ole32.dll",  "ntdll.dll",  "bcrypt.dll"};
    const std::vector<std::string> dlls = _pe->Imports();
    EXPECT_FALSE(dlls.empty());
    for (const std::string &dll : dlls)
        EXPECT_TRUE(std::find(system.begin(), system.end(), Lower(dll)) != system.end() ||
                    Lower(dll).rfind("api-ms-win-", 0) == 0)
            << dll;
}

TEST(WindowsBuild, StripsAreByteIdenticalToThisBuild)
{
    if (PathsHaveDrives())
        GTEST_SKIP() << "runs from the Linux suite, which starts both programs";
    const fs::path windowsProgram = Utf8Path(CS_WINDOWS_PROGRAM);
    if (!fs::exists(windowsProgram))
        GTEST_SKIP() << "no Windows build at " << windowsProgram << " (scripts/build-windows.sh makes it)";
    const std::string wine = CS_WINE;
    if (wine.empty())
        GTEST_SKIP() << "wine is not installed (scripts/build-windows.sh installs it)";

    TempDir linuxHome, windowsHome;
    const fs::path linuxProgram = linuxHome.Path() / "cubestrip";
    const fs::path windowsCopy = windowsHome.Path() / "cubestrip.exe";
    fs::copy_file(Utf8Path(CS_PROGRAM), linuxProgram);
    fs::copy_file(windowsProgram, windowsCopy);
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> inputs = {
        {"Atmosphere.bmp", ReadFileBytes(CS_SAMPLE)},
        {"cross.bmp", Bmp24(192, 256, Sky)},
        {"cross.tga", Tga32(192, 256, Sky)},
        {"cross.png", PngRgb(192, 256, Sky)},
        // libjpeg-turbo's SIMD code differs between the two; its pixels may not.
        {"cross.jpg", imagefiles::RgbJpeg(192, 256, Sky).Encode()},
    };
    for (const auto &[name, bytes] : inputs) {
        ASSERT_FALSE(bytes.empty()) << name;
        WriteFileBytes(linuxHome.Path() / name, bytes);
        WriteFileBytes(windowsHome.Path() / name, bytes);
    }

    // wine keeps its Windows in the build tree, quiet.
    ProgramRun underWine;
    underWine.env = {std::string("WINEPREFIX=") + CS_WINE_PREFIX, "WINEDEBUG=-all",
                     "WINEDLLOVERRIDES=mscoree,mshtml="};
    for (const auto &input : inputs) {
        const std::string &name = input.first;
        const std::string strip = name.substr(0, name.find('.')) + "_strip.png";
        for (const char *factor : {"1", "2", "8"}) {
            ProgramResult native = RunProgram(linuxProgram.string(), {name, factor});
            ASSERT_EQ(native.status, 0) << name << " " << factor << native.out << native.err;
            ProgramResult windows = RunProgram(wine, {windowsCopy.string(), name, factor}, underWine);
            ASSERT_EQ(windows.status, 0) << name << " " << factor << windows.out << windows.err;
            EXPECT_EQ(windows.out, native.out) << name << " " << factor;
            const std::vector<uint8_t> expected = ReadFileBytes(linuxHome.Path() / strip);
            ASSERT_FALSE(expected.empty()) << name << " " << factor;
            EXPECT_TRUE(ReadFileBytes(windowsHome.Path() / strip) == expected)
                << name << " at factor " << factor << ": the Windows strip differs";
            fs::remove(linuxHome.Path() / strip);
            fs::remove(windowsHome.Path() / strip);
        }
    }
}

// examples/ cross-built against the installed Windows library
// (scripts/build-windows.sh --test) writes the strip this build's program
// writes: on the static library, and on the DLL with it beside the example.
TEST(WindowsBuild, TheExampleBuiltOnTheInstalledLibraryWritesTheProgramsStrip)
{
    if (PathsHaveDrives())
        GTEST_SKIP() << "runs from the Linux suite, which starts both programs";
    const std::string wine = CS_WINE;
    if (wine.empty())
        GTEST_SKIP() << "wine is not installed (scripts/build-windows.sh installs it)";
    int built = 0;
    for (const char *folder : {"examples", "dll-examples"}) {
        const fs::path examples = Utf8Path(CS_WINDOWS_PROGRAM).parent_path() / folder;
        if (!fs::exists(examples / "make_strip.exe"))
            continue;
        ++built;
        TempDir home;
        fs::copy_file(Utf8Path(CS_PROGRAM), home.Path() / "cubestrip");
        for (const fs::directory_entry &file : fs::directory_iterator(examples))
            if (file.path().extension() == ".exe" || file.path().extension() == ".dll")
                fs::copy_file(file.path(), home.Path() / file.path().filename());
        WriteFileBytes(home.Path() / "cross.tga", Tga32(96, 128, Sky));
        ProgramResult native = RunProgram((home.Path() / "cubestrip").string(), {"cross.tga", "2"});
        ASSERT_EQ(native.status, 0) << native.out << native.err;
        ProgramRun underWine;
        underWine.env = {std::string("WINEPREFIX=") + CS_WINE_PREFIX, "WINEDEBUG=-all",
                         "WINEDLLOVERRIDES=mscoree,mshtml="};
        underWine.workingDirectory = home.Path().string();
        ProgramResult windows =
            RunProgram(wine, {"make_strip.exe", "cross.tga", "example.png", "2"}, underWine);
        ASSERT_EQ(windows.status, 0) << folder << ": " << windows.out << windows.err;
        const std::vector<uint8_t> expected = ReadFileBytes(home.Path() / "cross_strip.png");
        ASSERT_FALSE(expected.empty());
        EXPECT_TRUE(ReadFileBytes(home.Path() / "example.png") == expected)
            << folder << ": the strips differ";
    }
    if (built == 0)
        GTEST_SKIP() << "no Windows example beside " << CS_WINDOWS_PROGRAM
                     << " (scripts/build-windows.sh --test makes them)";
}

} // namespace
