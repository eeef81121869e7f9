#include "converter/CommandLine.h"

#include <cstdint>
#include <memory>
#include <string>

#include "codecs/BmpReader.h"
#include "codecs/PngReader.h"
#include "codecs/PngWriter.h"
#include "codecs/TgaReader.h"
#include "converter/FailureReasons.h"
#include "converter/ProgressLine.h"
#include "converter/Strip.h"
#include "converter/Usage.h"
#include "runtime/Platform.h"
#include "runtime/Progress.h"

namespace {

bool IsFactorSpace(char16_t c)
{
    return c == 32 || (c >= 9 && c <= 13);
}

int DigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return 99;
}

bool IsAcceptedFactor(int factor)
{
    return factor == 1 || factor == 2 || factor == 4 || factor == 8 || factor == 16 || factor == 32;
}

TString DecimalText(int value)
{
    return StringFromBytes(std::to_string(value));
}

// The working directory before EnterProgramFolder; empty before it ran.
TString startFolder;

// --help, -h and --version as the only argument answer on standard output,
// unless a file of that name sits in the program's folder: then it is an
// input like any other. Returns 1 when it answered.
int AnswerOption(const std::vector<TString> &args, TConsoleWriter &console)
{
    if (args.size() != 2 || PathKind(args[1]) != PATH_MISSING)
        return 0;
    const TString &option = args[1];
    if (option == u"--help" || option == u"-h") {
        for (const TString &line : UsageLines(WorkingDirectory()))
            console.WriteLine(line);
        return 1;
    }
    if (option == u"--version") {
        console.WriteLine(VersionLine());
        console.WriteLine(LicenceLine());
        return 1;
    }
    return 0;
}

// Runs from this size up take about a second or more: below it, a progress
// line would only flicker.
constexpr int64_t kLargeInputBytes = int64_t(12) << 20;
constexpr int64_t kLargeImagePixels = 4000000;

// The progress line of one run: fed by the library's progress reports while
// the run lasts, shown only when standard error is a terminal and the input
// is large.
class TRunProgress {
public:
    explicit TRunProgress(TConsoleWriter &errors) : _line(errors), _terminal(IsTerminal(errors.File()) != 0)
    {
        if (_terminal)
            SetProgressHook([this](int phase, int64_t done, int64_t total) { _line.Show(phase, done, total); });
    }
    ~TRunProgress()
    {
        if (_terminal)
            SetProgressHook(nullptr);
    }
    TRunProgress(const TRunProgress &) = delete;
    TRunProgress &operator=(const TRunProgress &) = delete;

    bool OnTerminal() const { return _terminal; }
    void NoteInputSize(int64_t bytes)
    {
        if (_terminal && bytes >= kLargeInputBytes)
            _line.Start();
    }
    void NoteImage(int width, int height)
    {
        if (_terminal && int64_t(width) * height >= kLargeImagePixels)
            _line.Start();
    }
    // Before any other line: the next one starts at the left edge.
    void Clear() { _line.Clear(); }

private:
    TProgressLine _line;
    bool _terminal;
};

// The input stream of a load, reporting how far the readers have read.
class TLoadProgressStream : public TStreamWrapper {
public:
    int Read(void *buf, int count) override
    {
        const int n = TStreamWrapper::Read(buf, count);
        if (_stream)
            ReportProgress(PROGRESS_LOADING, _stream->Pos(), _size);
        return n;
    }

    int64_t _size = 0;
};

// Loads the input; on a terminal through a stream that reports progress.
PPixmap LoadInput(const TString &input, TRunProgress &progress)
{
    if (!progress.OnTerminal())
        return LoadPixmap(TSource(input));
    PStream file = ReadStream(TSource(input));
    if (!file)
        return LoadPixmap(TSource(input));
    TStreamCloser closer(file);
    auto counted = std::make_shared<TLoadProgressStream>();
    counted->SetStream(file);
    counted->_size = file->Size();
    progress.NoteInputSize(counted->_size);
    return LoadPixmap(TSource(PStream(counted)));
}

// "cubestrip: NAME: REASON", the line after a failure's own.
void ExplainFailure(TConsoleWriter &errors, const TString &name, const TString &reason)
{
    if (!reason.empty())
        errors.WriteLine(u"cubestrip: " + name + u": " + reason);
}

} // namespace

int ReadFactor(const TString &text)
{
    size_t i = 0;
    while (i < text.size() && IsFactorSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    uint32_t base = 10;
    if (i < text.size() && text[i] == u'%') {
        base = 2;
        ++i;
    } else if (i < text.size() && text[i] == u'$') {
        base = 16;
        ++i;
    }
    // Unsigned arithmetic gives the 32-bit two's-complement wrap-around.
    uint32_t value = 0;
    for (; i < text.size(); ++i) {
        int digit = DigitValue(text[i]);
        if (static_cast<uint32_t>(digit) >= base)
            break;
        value = value * base + static_cast<uint32_t>(digit);
    }
    if (negative)
        value = 0u - value;
    return static_cast<int>(value);
}

TString NormalizePath(TString path)
{
    for (char16_t &c : path)
        if (c == u'\\')
            c = u'/';
    if (path.rfind(u"//", 0) == 0) {
        if (path.find(u'/', 2) == TString::npos)
            path += u'/';
        return path;
    }
    // A drive-relative name such as D:cube.png becomes D:/cube.png; a
    // protocol "::" name is left alone.
    size_t colon = path.find(u':');
    if (colon == TString::npos)
        return path;
    bool last = colon + 1 == path.size();
    if (!last && path[colon + 1] == u':')
        return path;
    bool slashBefore = path.find(u'/') < colon;
    bool slashAfter = !last && path[colon + 1] == u'/';
    if (!slashBefore && !slashAfter)
        path.insert(colon + 1, 1, u'/');
    return path;
}

TString StripExtension(const TString &path)
{
    size_t dot = path.rfind(u'.');
    if (dot == TString::npos || path.find(u'/', dot) != TString::npos)
        return path;
    return path.substr(0, dot);
}

TString OutputPathFor(const TString &inputPath)
{
    return StripExtension(NormalizePath(inputPath)) + u"_strip.png";
}

int RunConverter(const std::vector<TString> &args, TConsoleWriter &console)
{
    TConsoleWriter errors(stderr, TConsoleWriter::IGNORE_FAILURE);
    return RunConverter(args, console, errors);
}

int RunConverter(const std::vector<TString> &args, TConsoleWriter &console, TConsoleWriter &errors)
{
    if (AnswerOption(args, console))
        return EXIT_OK;

    // The factor is checked before anything is done with the input path.
    int factor = 1;
    if (args.size() >= 3) {
        factor = ReadFactor(args[2]);
        if (!IsAcceptedFactor(factor)) {
            console.WriteLine(u"Invalid rescale factor " + DecimalText(factor));
            return EXIT_FAILED;
        }
    }

    TString input = args.size() >= 2 ? args[1] : TString(u"Atmosphere.bmp");
    if (input.empty())
        return EXIT_FAILED;

    console.WriteLine(u"Loading \"" + input + u"\"...");
    TRunProgress progress(errors);
    // A header that already rules out a cross saves decoding the pixels.
    int probedWidth = 0, probedHeight = 0;
    if (ProbePixmapSize(TSource(input), &probedWidth, &probedHeight) && probedWidth / 3 != probedHeight / 4) {
        console.WriteLine(u"Image must have 3:4 aspect ratio");
        return EXIT_FAILED;
    }
    PPixmap image = LoadInput(input, progress);
    if (!image) {
        progress.Clear();
        console.WriteLine(u"Failed to load image.");
        ExplainFailure(errors, input, LoadFailureReason(input, startFolder));
        return EXIT_FAILED;
    }

    // Only the two quotients are compared: an extra column or row is never read.
    int edge = image->width / 3;
    if (edge != image->height / 4) {
        progress.Clear();
        console.WriteLine(u"Image must have 3:4 aspect ratio");
        return EXIT_FAILED;
    }

    progress.NoteImage(image->width, image->height);
    PPixmap strip = AssembleStrip(image, edge, factor);
    image.reset(); // the strip no longer needs it; keeps the peak memory down

    TString output = OutputPathFor(input);
    // Saving over the input (sky a link to sky_strip.png) would destroy it.
    const bool overInput = SameFile(input, output);
    if (overInput)
        RecordSaveFailure(u"the output is the input file");
    if (overInput || !SavePixmapPNG(strip, TSource(output), 5)) {
        progress.Clear();
        console.WriteLine(u"Failed to save file \"" + output + u"\".");
        ExplainFailure(errors, output, LastSaveFailure());
        return EXIT_FAILED;
    }
    return EXIT_OK;
}

void EnterProgramFolder()
{
    startFolder = WorkingDirectory();
    TString path = ProgramFilePath();
    for (char16_t &c : path)
        if (c == u'\\')
            c = u'/';
    size_t slash = path.rfind(u'/');
    TString folder;
    // With no "/" after the first character the folder stays empty and the
    // working directory is left alone.
    if (slash != TString::npos && slash > 0) {
        // A program in a drive's root runs in that root: "C:/" keeps its slash.
        folder = path.substr(0, path[slash - 1] == u':' ? slash + 1 : slash);
    }
    ChangeWorkingDirectory(folder);
}

void StartConverterUnits()
{
    // Each loader joins the chain at its head, so PNG is offered data first,
    // then TGA, then BMP. TGA has no signature and must come after PNG.
    InitBMPCodec();
    InitTGACodec();
    InitPNGCodec();
}
