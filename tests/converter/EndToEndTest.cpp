// Runs the real program, copied into a temporary folder and started from
// another working directory, as a user or a build script would.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ConverterTestSupport.h"
#include "TestSupport.h"
#include "codecs/PngTestSupport.h"

namespace fs = std::filesystem;

namespace {

// What one run left behind. The status stays -1 if the program did not exit by itself, for example
// when a signal ended it. The output is kept byte for byte, so tests see the \r\n line ends.
struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// Pixel (x, y) of the test crosses: every cell, and every position in it,
// gets its own colour.
void TestColour(int x, int y, uint8_t rgb[3])
{
    rgb[0] = uint8_t(x * 7 + 3);
    rgb[1] = uint8_t(y * 5 + 11);
    rgb[2] = uint8_t((x ^ y) * 3);
}

// The leading :: is needed: inside this namespace the plain name finds this two-argument function
// and hides the shared one.
std::vector<uint8_t> Bmp24(int width, int height) { return ::Bmp24(width, height, TestColour); }

// The alpha of 200 differs from the opaque 255, so ExpectStripOfTestCross can tell whether alpha
// survives the conversion.
std::vector<uint8_t> Tga32(int width, int height)
{
    // With the fields that follow, this makes the 18-byte TGA header. The third byte, 2, means
    // uncompressed true colour; the closing 8 means eight alpha bits and a bottom-left origin,
    // which is why the rows are written from the last to the first.
    std::vector<uint8_t> b = {0, 0, 2, 0, 0, 0, 0, 0};
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, unsigned(width));
    Put16(b, unsigned(height));
    b.push_back(32);
    b.push_back(8);
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x) {
            uint8_t rgb[3];
            TestColour(x, y, rgb);
            b.insert(b.end(), {rgb[2], rgb[1], rgb[0], 200});
        }
    return b;
}

// A failed ASSERT here returns only from this helper, and the calling test goes on.
void WritePngRgb(const std::string &path, int width, int height)
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t rgb[3];
            TestColour(x, y, rgb);
            pixels.insert(pixels.end(), rgb, rgb + 3);
        }
    png_image image;
    // libpng's simplified API expects the structure zeroed, with only the version and the image's
    // description filled in.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr));
}


// Each test gets fresh folders: one holds the program and its files, the other is the working
// directory. Keeping them apart shows which of the two a relative name is resolved against.
class EndToEnd : public testing::Test {
protected:
    void SetUp() override
    {
        _program = _home.File("cubestrip");
        fs::copy_file(CS_PROGRAM, _program);
        fs::permissions(_program, fs::perms::owner_all);
    }

    std::string Home(const std::string &name) const { return _home.File(name); }

    // Starts the copied program from another working directory.
    Result Run(const std::vector<std::string> &args)
    {
        // Output goes to files rather than pipes, so the parent can wait first and read later
        // without a full pipe blocking the child. The files lie outside the program's folder
        // because some tests count what is in there.
        std::string outFile = _elsewhere.File("stdout"), errFile = _elsewhere.File("stderr");
        pid_t pid = fork();
        // The child leaves through _exit, which skips the exit handlers and buffered output
        // inherited from the test process. Statuses 120 and 121 mean that the program was never
        // started.
        if (pid == 0) {
            if (chdir(_elsewhere.Path().c_str()) != 0)
                _exit(120);
            // Truncating matters when a test runs the program several times, since the same two
            // files are used again.
            int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, 1);
            dup2(err, 2);
            // The casts only satisfy execv's signature; it does not change the strings. The list
            // must end with a null pointer.
            std::vector<char *> argv{const_cast<char *>(_program.c_str())};
            for (const std::string &a : args)
                argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            execv(_program.c_str(), argv.data());
            _exit(121);
        }
        int raw = 0;
        waitpid(pid, &raw, 0);
        Result r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        auto out = ReadFileBytes(outFile), err = ReadFileBytes(errFile);
        r.out.assign(out.begin(), out.end());
        r.err.assign(err.begin(), err.end());
        return r;
    }

    // Fits only strips made with factor 1, as it compares every pixel with its source. For edge 4,
    // face 0 and pixel (0, 0), FaceSource turns the position to (3, 0) and adds the cell at (8,
    // 4), so the colour must be that of cross pixel (11, 4): 80, 31, 45.
    void ExpectStripOfTestCross(const std::string &png, int edge, bool alpha200)
    {
        Picture strip = ReadPng(png);
        // The sizes must be asserted before the loop: At does not check its range, and ReadPng
        // returns an empty 0 x 0 picture on failure.
        ASSERT_EQ(strip.width, edge * 6) << png;
        ASSERT_EQ(strip.height, edge);
        for (int i = 0; i < 6; ++i)
            for (int y = 0; y < edge; ++y)
                for (int x = 0; x < edge; ++x) {
                    int sx, sy;
                    FaceSource(i, edge, x, y, sx, sy);
                    uint8_t rgb[3];
                    TestColour(sx, sy, rgb);
                    const uint8_t *p = strip.At(i * edge + x, y);
                    ASSERT_EQ(p[0], rgb[0]) << "face " << i << " " << x << "," << y;
                    ASSERT_EQ(p[1], rgb[1]) << "face " << i << " " << x << "," << y;
                    ASSERT_EQ(p[2], rgb[2]) << "face " << i << " " << x << "," << y;
                    ASSERT_EQ(p[3], alpha200 ? 200 : 255);
                }
    }

    TempDir _home;
    TempDir _elsewhere;
    std::string _program;
};

TEST_F(EndToEnd, NoArgumentsConvertsTheBundledSampleInTheProgramFolder)
{
    fs::copy_file(CS_SAMPLE, Home("Atmosphere.bmp"));
    Result r = Run({});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Loading \"Atmosphere.bmp\"...\r\n");
    EXPECT_EQ(r.err, "");
    Picture strip = ReadPng(Home("Atmosphere_strip.png"));
    EXPECT_EQ(strip.width, 6 * 256);
    EXPECT_EQ(strip.height, 256);
    // The strip belongs beside the program, not in the directory it was started from.
    EXPECT_FALSE(FileExists(_elsewhere.File("Atmosphere_strip.png")));
}

TEST_F(EndToEnd, ConvertsCrossesOfEveryInputKind)
{
    // 12 x 16 gives faces of edge 4, small enough to check every pixel.
    WriteFileBytes(Home("bmp.bmp"), Bmp24(12, 16));
    WriteFileBytes(Home("tga.tga"), Tga32(12, 16));
    WritePngRgb(Home("png.png"), 12, 16);
    // Content decides, not the name.
    WriteFileBytes(Home("misnamed.png"), Bmp24(12, 16));
    for (std::string name : {"bmp", "tga", "png", "misnamed"}) {
        std::string input = Home(name + (name == "misnamed" ? ".png" : "." + name));
        Result r = Run({input});
        EXPECT_EQ(r.status, 0) << name << r.out << r.err;
        // The loading line repeats the path exactly as it was given, here with its folder.
        EXPECT_EQ(r.out, "Loading \"" + input + "\"...\r\n");
        ExpectStripOfTestCross(Home(name + "_strip.png"), 4, name == "tga");
    }
}

// The cross has edge 32, so the full strip is 192 x 32 and the expected width is 192 divided by
// the factor read. Text after the number is dropped, $ marks hexadecimal and % binary: "$10" is 16
// and gives 12, "%100" is 4 and gives 48. "4294967298" is 2^32 + 2 and wraps to 2, giving 96.
// Refusals print the number as read, so "$11" is reported as 17 and "abc" as 0.
TEST_F(EndToEnd, FactorTextsAndTheirMessages)
{
    WriteFileBytes(Home("sky.bmp"), Bmp24(96, 128));
    struct Case {
        std::string factor;
        int width; // 0: refused
        std::string refusal;
    } cases[] = {
        {"2x", 96, ""}, {"4.5", 48, ""}, {" 8", 24, ""}, {"+16", 12, ""}, {"$10", 12, ""}, {"%100", 48, ""},
        {"08", 24, ""}, {"4294967298", 96, ""}, {"1", 192, ""}, {"32", 6, ""},
        {"-2", 0, "-2"}, {"abc", 0, "0"}, {"", 0, "0"}, {"$11", 0, "17"}, {"3", 0, "3"}, {"64", 0, "64"},
    };
    for (const Case &c : cases) {
        // Without this, the strip of the previous case could pass for the result of this one.
        fs::remove(Home("sky_strip.png"));
        // The relative name is found in the program's folder although the run starts elsewhere,
        // and a third argument changes nothing.
        Result r = Run({"sky.bmp", c.factor, "ignored"});
        if (c.width == 0) {
            EXPECT_EQ(r.status, 1) << c.factor;
            // No loading line comes first: the factor is checked before the image is opened.
            EXPECT_EQ(r.out, "Invalid rescale factor " + c.refusal + "\r\n") << c.factor;
            EXPECT_FALSE(FileExists(Home("sky_strip.png")));
            continue;
        }
        EXPECT_EQ(r.status, 0) << c.factor;
        EXPECT_EQ(r.out, "Loading \"sky.bmp\"...\r\n") << c.factor;
        Picture strip = ReadPng(Home("sky_strip.png"));
        EXPECT_EQ(strip.width, c.width) << c.factor;
        EXPECT_EQ(strip.height, c.width / 6) << c.factor;
    }
}

// The factor is checked before the path, so a bad factor is reported even when there is nothing to
// load.
TEST_F(EndToEnd, EmptyPathIsSilentUnlessTheFactorIsBad)
{
    Result quiet = Run({""});
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.out, "");
    Result quietWithFactor = Run({"", "4"});
    EXPECT_EQ(quietWithFactor.status, 1);
    EXPECT_EQ(quietWithFactor.out, "");
    Result loud = Run({"", "5"});
    EXPECT_EQ(loud.status, 1);
    EXPECT_EQ(loud.out, "Invalid rescale factor 5\r\n");
}

TEST_F(EndToEnd, ReportsInputsThatCannotBeConverted)
{
    WriteFileBytes(Home("empty.bmp"), {});
    WriteFileBytes(Home("text.bmp"), {'h', 'e', 'l', 'l', 'o', '\n'});
    // 16 / 3 = 5 but 16 / 4 = 4, so the two edges disagree and the shape is refused.
    WriteFileBytes(Home("wide.bmp"), Bmp24(16, 16));
    // 2 / 3 and 3 / 4 both round down to 0, so the shape check passes and the empty strip fails
    // only at the save. The 15 x 20 image takes the same way: both edges are 5, and 5 / 8 leaves
    // no rows.
    WriteFileBytes(Home("tiny.bmp"), Bmp24(2, 3));   // edge 0
    WriteFileBytes(Home("small.bmp"), Bmp24(15, 20)); // edge 5, smaller than the factor 8
    struct Case {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"missing.bmp"}, "Loading \"missing.bmp\"...\r\nFailed to load image.\r\n"},
        {{"empty.bmp"}, "Loading \"empty.bmp\"...\r\nFailed to load image.\r\n"},
        {{"text.bmp"}, "Loading \"text.bmp\"...\r\nFailed to load image.\r\n"},
        {{"wide.bmp"}, "Loading \"wide.bmp\"...\r\nImage must have 3:4 aspect ratio\r\n"},
        {{"tiny.bmp"}, "Loading \"tiny.bmp\"...\r\nFailed to save file \"tiny_strip.png\".\r\n"},
        {{"small.bmp", "8"}, "Loading \"small.bmp\"...\r\nFailed to save file \"small_strip.png\".\r\n"},
    };
    for (const Case &c : cases) {
        Result r = Run(c.args);
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
    }
    for (const char *left : {"missing_strip.png", "empty_strip.png", "text_strip.png", "wide_strip.png",
                             "tiny_strip.png", "small_strip.png"})
        EXPECT_FALSE(FileExists(Home(left))) << left;
    // Counting also catches temporary files, whose names the list above would not include.
    // missing.bmp was never created, so five inputs and the program remain.
    size_t files = 0;
    for ([[maybe_unused]] auto &entry : fs::directory_iterator(_home.Path()))
        ++files;
    EXPECT_EQ(files, 6u) << "the program and the five inputs, nothing else";
}

TEST_F(EndToEnd, FailedSaveKeepsAnOlderStripIntact)
{
    WriteFileBytes(Home("tiny.bmp"), Bmp24(2, 3));
    const std::vector<uint8_t> older = {'o', 'l', 'd'};
    WriteFileBytes(Home("tiny_strip.png"), older);
    Result r = Run({"tiny.bmp"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadFileBytes(Home("tiny_strip.png")), older);
    size_t files = 0;
    for ([[maybe_unused]] auto &entry : fs::directory_iterator(_home.Path()))
        ++files;
    // The three are the program, the input and the older strip.
    EXPECT_EQ(files, 3u) << "no temporary file is left behind";
}

// A backslash separates folders just as a slash does. Only the last extension of the file name is
// replaced: the dot in "maps.old" is left alone, "sky.tar.bmp" keeps "sky.tar", and ".bmp" is all
// extension, which leaves just the suffix.
TEST_F(EndToEnd, OutputNamesFollowTheInputPath)
{
    fs::create_directories(Home("maps.old"));
    WriteFileBytes(Home("maps.old/cube"), Bmp24(3, 4));
    WriteFileBytes(Home("maps.old/sky.tar.bmp"), Bmp24(3, 4));
    WriteFileBytes(Home(".bmp"), Bmp24(3, 4));
    struct Case {
        std::string input, output;
    } cases[] = {
        {"maps.old\\cube", "maps.old/cube_strip.png"},
        {"maps.old/sky.tar.bmp", "maps.old/sky.tar_strip.png"},
        {".bmp", "_strip.png"},
    };
    for (const Case &c : cases) {
        Result r = Run({c.input});
        EXPECT_EQ(r.status, 0) << c.input << r.out;
        EXPECT_TRUE(FileExists(Home(c.output))) << c.output;
    }
}

TEST_F(EndToEnd, AnUnwritableOutputFolderIsAReportedFailure)
{
    WriteFileBytes(Home("sky.bmp"), Bmp24(3, 4));
    // This blocks the save even for a root user, whom permission bits would not stop.
    fs::create_directories(Home("sky_strip.png")); // a folder where the file should go
    Result blocked = Run({"sky.bmp"});
    EXPECT_EQ(blocked.status, 1);
    EXPECT_EQ(blocked.out, "Loading \"sky.bmp\"...\r\nFailed to save file \"sky_strip.png\".\r\n");
}

// The test cross as an RGB PNG put together by hand, with `copies` zTXt
// chunks of 7.9 MB each once inflated before or after its pixels.
std::vector<uint8_t> CrossWithTextBombs(int copies, bool afterPixels)
{
    std::vector<std::vector<uint8_t>> rows;
    for (int y = 0; y < 16; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < 12; ++x) {
            uint8_t rgb[3];
            TestColour(x, y, rgb);
            row.insert(row.end(), rgb, rgb + 3);
        }
        rows.push_back(row);
    }
    // A zTXt chunk starts with its keyword, a zero that ends it and a zero for the deflate method;
    // the compressed text follows.
    std::vector<uint8_t> text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
    // Zeros compress extremely well, so the file stays small while 200 copies would inflate to
    // 1.58 GB.
    const std::vector<uint8_t> bomb = pngtest::Deflate(std::vector<uint8_t>(7900000, 0));
    text.insert(text.end(), bomb.begin(), bomb.end());
    const std::vector<pngtest::Chunk> chunks(copies, pngtest::Chunk{"zTXt", text});
    const std::vector<pngtest::Chunk> before = afterPixels ? std::vector<pngtest::Chunk>{} : chunks;
    std::vector<uint8_t> png =
        pngtest::BuildPng(pngtest::Ihdr(12, 16, 8, 2), pngtest::Scanlines(rows), before);
    if (afterPixels) {
        // An empty chunk takes 12 bytes: four each for length, type and checksum. IEND is cut off
        // and added again because a PNG must end with it.
        png.resize(png.size() - 12); // IEND goes last again
        for (const pngtest::Chunk &chunk : chunks)
            pngtest::AddChunk(png, chunk.type, chunk.data);
        pngtest::AddChunk(png, "IEND", {});
    }
    return png;
}

// Small files that once cost gigabytes and minutes. What they cost the
// reader is bounded by the codec's and the run's own tests; here: the
// messages, the status and the input left as it was.
TEST_F(EndToEnd, HostileInputsGetTheUsualAnswers)
{
    // The text chunks must not alter the picture, so both crosses have to give a complete strip.
    // The wide image is refused by its shape: 1000000 / 3 and 536 / 4 are far apart.
    const struct {
        const char *name;
        std::vector<uint8_t> file;
        int status;
        std::string message; // after the loading line
        bool strip;
    } cases[] = {
        {"text_before_pixels", CrossWithTextBombs(200, false), 0, "", true},
        {"text_after_pixels", CrossWithTextBombs(200, true), 0, "", true},
        // 65 KB of PNG that would decode to 536 MB.
        {"wide", pngtest::BlackOneBitPng(1000000, 536), 1, "Image must have 3:4 aspect ratio\r\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = std::string(c.name) + ".png";
        WriteFileBytes(Home(input), c.file);
        Result r = Run({input});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "Loading \"" + input + "\"...\r\n" + c.message);
        EXPECT_EQ(ReadFileBytes(Home(input)), c.file) << "the input changed";
        const std::string strip = Home(std::string(c.name) + "_strip.png");
        EXPECT_EQ(FileExists(strip), c.strip);
        if (c.strip)
            ExpectStripOfTestCross(strip, 4, false);
    }
}

// Starts the program itself instead of using Run, which would send standard output to an ordinary
// file. Every write to /dev/full fails for lack of space.
TEST_F(EndToEnd, AFailedConsoleWriteIsAnUncaughtError)
{
    std::string program = _program;
    pid_t pid = fork();
    if (pid == 0) {
        int full = open("/dev/full", O_WRONLY);
        int err = open(_elsewhere.File("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(full, 1);
        dup2(err, 2);
        // The input need not exist: writing the loading line already fails, before a load failure
        // could be reported with status 1.
        execl(program.c_str(), program.c_str(), "missing.bmp", nullptr);
        _exit(121);
    }
    int raw = 0;
    waitpid(pid, &raw, 0);
    // The exit status below has a meaning only if the child exited normally.
    ASSERT_TRUE(WIFEXITED(raw));
    // 255 sets this error apart from the 1 used for reported failures. Its message goes to
    // standard error, without a line end.
    EXPECT_EQ(WEXITSTATUS(raw), 255);
    auto err = ReadFileBytes(_elsewhere.File("stderr"));
    EXPECT_EQ(std::string(err.begin(), err.end()), "Error writing to stream");
}

} // namespace
