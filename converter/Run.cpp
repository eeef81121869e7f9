// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "converter/Run.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "codecs/PixmapLoader.h"
#include "codecs/PngWriter.h"
#include "converter/FailureReasons.h"
#include "converter/ProgressLine.h"
#include "converter/StripSave.h"
#include "converter/Usage.h"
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
// For people, after a failure's own line: "cubestrip: NAME: REASON".
TString ReasonLine(const TString &name, const TString &reason)
{
    return u"cubestrip: " + name + u": " + reason;
}
// The run's own reason for refusing to save.
const TString kOutputIsInput = u"the output is the input file";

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
        if (_terminal)
            SetProgressHook(
                [this](int phase, int64_t done, int64_t total) { _line.Show(phase, done, total); });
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
PPixmap LoadWithProgress(const TString &input, TRunProgress &progress)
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

TResult<PPixmap> LoadInput(const TString &input, const TString &startFolder, TRunProgress &progress)
{
    PPixmap image = LoadWithProgress(input, progress);
    // Asked once the input is closed again.
    if (!image)
        return TFailure(LoadFailureReason(input, startFolder));
    return image;
}

// The strip is built in bands while the bands before are encoded.
TStatus SaveStrip(const PPixmap &image, int factor, const TString &input, const TString &output)
{
    // Saving over the input (sky a link to sky_strip.png) would destroy it.
    if (SameFile(input, output))
        return TFailure(kOutputIsInput);
    if (!SaveStripPNG(image, image->width / 3, factor, TSource(output), 5))
        return TFailure(LastSaveFailure());
    return {};
}

// Only the two quotients are compared: an extra column or row is never read.
bool IsCross(int width, int height) { return width / 3 == height / 4; }

// The input to its strip. The progress line lives only in here, so it is
// gone before the run's last line is written.
std::optional<TRunFailure> Convert(const TString &input, int factor, const TString &startFolder,
                                   TConsoleWriter &errors)
{
    TRunProgress progress(errors);
    // A header that already rules out a cross saves decoding the pixels.
    int width = 0, height = 0;
    PPixmap image;
    if (!ProbePixmapSize(TSource(input), &width, &height) || IsCross(width, height)) {
        TResult<PPixmap> loaded = LoadInput(input, startFolder, progress);
        if (!loaded)
            return TRunFailure{kLoadFailedLine, input, loaded.Reason()};
        image = std::move(*loaded);
        width = image->width;
        height = image->height;
    }
    if (!IsCross(width, height))
        return TRunFailure{kAspectLine, TString(), TString()};

    progress.NoteImage(width, height);
    const TString output = OutputPathFor(input);
    const TStatus saved = SaveStrip(image, factor, input, output);
    if (!saved)
        return TRunFailure{SaveFailedLine(output), output, saved.Reason()};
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
        return EXIT_FAILED;
    }
    if (line.input.empty())
        return EXIT_FAILED;

    console.WriteLine(LoadingLine(line.input));
    const std::optional<TRunFailure> failure = Convert(line.input, line.factor, startFolder, errors);
    if (!failure)
        return EXIT_OK;
    console.WriteLine(failure->line);
    if (!failure->reason.empty())
        errors.WriteLine(ReasonLine(failure->name, failure->reason));
    return EXIT_FAILED;
}

} // namespace cubestrip
