// The Windows program, cross-built into build-windows/ and run under wine,
// must write the same bytes as this build: same decoders, same resampling,
// same libpng and zlib releases.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ConverterTestSupport.h"
#include "ProgramRunner.h"
#include "TestPlatform.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Smooth gradients with a fine pattern on top, so that every shrink factor
// averages differing pixels.
void Sky(int x, int y, uint8_t rgb[3])
{
    // Multiplication and division bind tighter than ^, so the ramp 0..255 across the width is
    // XORed with one of eight row values, 0 to 63. At x = 100, y = 3 that is 133 ^ 27 = 158.
    rgb[0] = uint8_t(x * 255 / 191 ^ (y & 7) * 9);
    // The sum can pass 255 and the cast wraps it: at x = 1, y = 255 it is 255 + 8 = 263, stored as
    // 7.
    rgb[1] = uint8_t(y * 255 / 255 + (x * y) % 13);
    rgb[2] = uint8_t((x + 2 * y) * 37 % 251);
}

// Each of the four inputs is converted at three factors, first by this build and then under wine.
// This build's strip is the reference, so its run has to succeed first.
TEST(WindowsBuild, StripsAreByteIdenticalToThisBuild)
{
    if (PathsHaveDrives())
        GTEST_SKIP() << "runs from the Linux suite, which starts both programs";
    const fs::path windowsProgram = CS_WINDOWS_PROGRAM;
    if (!fs::exists(windowsProgram))
        GTEST_SKIP() << "no Windows build at " << windowsProgram << " (scripts/build-windows.sh makes it)";
    const std::string wine = CS_WINE;
    if (wine.empty())
        GTEST_SKIP() << "wine is not installed (scripts/build-windows.sh installs it)";

    // Each program gets a folder of its own, because both write a strip of the same name and would
    // overwrite each other's.
    TempDir linuxHome, windowsHome;
    const fs::path linuxProgram = linuxHome.Path() / "cubestrip";
    const fs::path windowsCopy = windowsHome.Path() / "cubestrip.exe";
    fs::copy_file(CS_PROGRAM, linuxProgram);
    fs::copy_file(windowsProgram, windowsCopy);
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> inputs = {
        {"Atmosphere.bmp", ReadFileBytes(CS_SAMPLE)},
        {"cross.bmp", Bmp24(192, 256, Sky)},
        {"cross.tga", Tga32(192, 256, Sky)},
        {"cross.png", PngRgb(192, 256, Sky)},
    };
    for (const auto &[name, bytes] : inputs) {
        ASSERT_FALSE(bytes.empty()) << name;
        WriteFileBytes(linuxHome.Path() / name, bytes);
        WriteFileBytes(windowsHome.Path() / name, bytes);
    }

    // wine keeps its Windows in the build tree, quiet.
    ProgramRun underWine;
    // The empty override turns off mscoree and mshtml, so that a new prefix does not stop to offer
    // wine's .NET and HTML add-ons.
    underWine.env = {std::string("WINEPREFIX=") + CS_WINE_PREFIX, "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml="};
    for (const auto &input : inputs) {
        const std::string &name = input.first;
        // "cross.bmp", "cross.tga" and "cross.png" all give "cross_strip.png".
        const std::string strip = name.substr(0, name.find('.')) + "_strip.png";
        for (const char *factor : {"1", "2", "8"}) {
            ProgramResult native = RunProgram(linuxProgram.string(), {name, factor});
            ASSERT_EQ(native.status, 0) << name << " " << factor << native.out << native.err;
            ProgramResult windows = RunProgram(wine, {windowsCopy.string(), name, factor}, underWine);
            ASSERT_EQ(windows.status, 0) << name << " " << factor << windows.out << windows.err;
            EXPECT_EQ(windows.out, native.out) << name << " " << factor;
            const std::vector<uint8_t> expected = ReadFileBytes(linuxHome.Path() / strip);
            // Two empty reads would compare equal below, so an empty reference stops the test.
            ASSERT_FALSE(expected.empty()) << name << " " << factor;
            EXPECT_TRUE(ReadFileBytes(windowsHome.Path() / strip) == expected)
                << name << " at factor " << factor << ": the Windows strip differs";
            // The next factor, and the next cross, write to the same name. A strip left here could
            // pass for the output of a run that wrote none.
            fs::remove(linuxHome.Path() / strip);
            fs::remove(windowsHome.Path() / strip);
        }
    }
}

} // namespace
