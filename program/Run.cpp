// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "program/Run.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "codecs/PixmapLoader.h"
#include "codecs/PngWriter.h"
#include "converter/Convert.h"
#include "converter/StripSave.h"
#include "program/Console.h"
#include "program/FailureReasons.h"
#include "program/Messages.h"
#include "program/ProgressLine.h"
#include "program/Usage.h"
#include "runtime/Path.h"
#include "runtime/Platform.h"
#include "runtime/Progress.h"
#include "runtime/Result.h"
#include "stream/OpenStream.h"

namespace cubestrip {

namespace {

// What the run writes. The lines on the console are read by scripts and must
// not change by a byte; each is spelled here and nowhere else.
TString LoadingLine(const TString &input) { return u"Loading \"" + input + u"\"..."; }
TString FactorRefusalLine(int factor)
{
    return u"Invalid rescale factor " + StringFromBytes(std::to_string(factor));
}
const TString kAspectLine = u"Image must have 3:4 aspect ratio";
const TString kLoadFailedLine = u"Failed to load image.";
TString SaveFailedLine(const TString &output) { return u"Failed to save file \"" + output + u"\"."; }

TString Number(int64_t n) { return StringFromBytes(std::to_string(n)); }
const TString kEmptyInput = u"the input name is empty";
TString FactorReason(int factor, size_t ignored)
{
    TString reason = u"the factor must be 1, 2, 4, 8, 16 or 32; this one reads as " + Number(factor);
    if (ignored == 1)
        reason += u"; 1 more argument was ignored";
    else if (ignored > 1)
        reason += u"; " + Number(int64_t(ignored)) + u" more arguments were ignored";
    return reason;
}
TString OtherFileWarning(const TString &converted, const TString &strip, const TString &startFolder,
                         const TString &there)
{
    return u"converted " + ShownName(converted) + u" in the program's folder and wrote " + ShownName(strip) +
           FullPathHint(startFolder, there);
}
// Added to the reason for a missing input.
const TString kOptionsHint = u"; the options are --help and --version, each given alone";
const TString kHelpHint = u"; see cubestrip --help for how to name an input";

// How a run that failed ends: its line on the console and, when known, what
// the reason line names and why.
struct TRunFailure {
    TString line;
    TString name;
    TString reason;
};

// Runs from this size up take about a second or more: below it, a progress
// line would only flicker.
constexpr int64_t kLargeInputBytes = int64_t(12) << 20;
constexpr int64_t kLargeImagePixels = 4000000;

// The progress line of one run: fed by the library's progress reports while
// the run lasts, shown only when standard error is a terminal and the input
// is large, and erased when the run's progress ends.
class TRunProgress {
  public:
    explicit TRunProgress(TConsoleWriter &errors) : _line(errors), _terminal(IsTerminal(errors.File()) != 0)
    {
        // Loading reports the input's size: a large file starts the line.
        if (_terminal)
            SetProgressHook([this](int phase, int64_t done, int64_t total) {
                if (phase == PROGRESS_LOADING)
                    NoteInputSize(total);
                _line.Show(phase, done, total);
            });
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

  private:
    TProgressLine _line;
    bool _terminal;
};

// Loads the input; on a terminal through a stream that reports progress.
PPixmap LoadWithProgress(const TString &input, TRunProgress &progress)
{
    return progress.OnTerminal() ? LoadPixmapReportingProgress(TSource(input)) : LoadPixmap(TSource(input));
}

TResult<PPixmap> LoadInput(const TCommandLine &line, const TString &startFolder, TRunProgress &progress)
{
    PPixmap image = LoadWithProgress(line.input, progress);
    // Asked once the input is closed again.
    if (!image) {
        TString reason = LoadFailureReason(line.input, startFolder);
        if (IsPlainPath(line.input) && PathKind(line.input) == PATH_MISSING) {
            if (LooksLikeOption(line.input, NativePathStyle()))
                reason += kOptionsHint;
            else if (!line.inputGiven)
                reason += kHelpHint;
        }
        return TFailure(reason);
    }
    return image;
}

// The strip is built in bands while the bands before are encoded.
TStatus SaveStrip(const PPixmap &image, int factor, const TString &input, const TString &output)
{
    // Saving over the input (sky a link to sky_strip.png) would destroy it.
    if (SameFile(FileNameOf(input), FileNameOf(output)))
        return TFailure(kOutputIsInput);
    if (!SaveStripPNG(image, image->width / 3, factor, TSource(output), 5))
        return TFailure(LastSaveFailure());
    return {};
}

// Only the two quotients are compared: an extra column or row is never read.
bool IsCross(int width, int height) { return width / 3 == height / 4; }

// A warning when a relative input was found in the program's folder while
// the folder the program was started from has another file of that name:
// the user most likely meant that one.
std::optional<TString> OtherFileMeant(const TString &input, const TString &output, const TString &startFolder)
{
    if (startFolder.empty() || !IsRelativePath(input))
        return std::nullopt;
    const TString there = JoinPath(startFolder, input);
    const int kind = PathKind(there);
    if ((kind != PATH_READABLE && kind != PATH_UNREADABLE) || SameFile(input, there))
        return std::nullopt;
    const TString here = WorkingDirectory();
    return WarningLine(input,
                       OtherFileWarning(JoinPath(here, input), JoinPath(here, output), startFolder, there));
}

// The input to its strip. The progress line lives only in here, so it is
// gone before the run's last line is written. Warnings of a run that
// succeeded go to warnings.
std::optional<TRunFailure> Convert(const TCommandLine &line, const TString &startFolder,
                                   TConsoleWriter &errors, std::vector<TString> &warnings)
{
    const TString &input = line.input;
    const int factor = line.factor;
    TRunProgress progress(errors);
    // A header that already rules out a cross saves decoding the pixels.
    int width = 0, height = 0;
    PPixmap image;
    if (!ProbePixmapSize(TSource(input), &width, &height) || IsCross(width, height)) {
        TResult<PPixmap> loaded = LoadInput(line, startFolder, progress);
        if (!loaded)
            return TRunFailure{kLoadFailedLine, input, loaded.Reason()};
        image = std::move(*loaded);
        width = image->width;
        height = image->height;
    }
    if (!IsCross(width, height))
        return TRunFailure{kAspectLine, input, CrossShapeReason(width, height)};

    const TString output = OutputPathFor(input);
    const int edge = width / 3;
    // libpng would refuse a strip without rows; the cause is the factor.
    if (edge / factor == 0)
        return TRunFailure{SaveFailedLine(output), output, EmptyStripReason(edge, factor)};

    progress.NoteImage(width, height);
    const TStatus saved = SaveStrip(image, factor, input, output);
    if (!saved)
        return TRunFailure{SaveFailedLine(output), output, saved.Reason()};
    if (edge % factor != 0)
        warnings.push_back(WarningLine(output, UncoveredColumnsWarning(edge, factor)));
    if (std::optional<TString> other = OtherFileMeant(input, output, startFolder))
        warnings.push_back(*other);
    return std::nullopt;
}

} // namespace

int RunConverter(const TCommandLine &line, const TString &startFolder, TConsoleWriter &console,
                 TConsoleWriter &errors)
{
    // An option is answered only when no file of its name is there to be the
    // input.
    if (line.option != TCommandLine::NO_OPTION && PathKind(line.input) == PATH_MISSING) {
        if (line.option == TCommandLine::HELP) {
            for (const TString &text : UsageLines(WorkingDirectory()))
                console.WriteLine(text);
        } else {
            console.WriteLine(VersionLine());
            console.WriteLine(LicenceLine());
        }
        return EXIT_OK;
    }

    // The factor is checked before anything is done with the input path.
    if (!IsAcceptedFactor(line.factor)) {
        console.WriteLine(FactorRefusalLine(line.factor));
        errors.WriteLine(ReasonLine(line.factorText, FactorReason(line.factor, line.extra.size())));
        return EXIT_FAILED;
    }
    if (line.input.empty()) {
        errors.WriteLine(ReasonLine(line.input, kEmptyInput));
        return EXIT_FAILED;
    }

    console.WriteLine(LoadingLine(ConsoleName(line.input, IsTerminal(console.File()) != 0)));
    std::vector<TString> warnings;
    const std::optional<TRunFailure> failure = Convert(line, startFolder, errors, warnings);
    if (!failure) {
        for (const TString &warning : warnings)
            errors.WriteLine(warning);
        return EXIT_OK;
    }
    console.WriteLine(failure->line);
    if (!failure->reason.empty())
        errors.WriteLine(ReasonLine(failure->name, failure->reason));
    return EXIT_FAILED;
}

} // namespace cubestrip
