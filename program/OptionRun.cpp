// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "program/OptionRun.h"

#include <atomic>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "codecs/PixmapLoader.h"
#include "codecs/PngWriter.h"
#include "converter/Convert.h"
#include "converter/StripSave.h"
#include "program/FailureReasons.h"
#include "program/Messages.h"
#include "program/ProgressLine.h"
#include "program/Usage.h"
#include "runtime/Path.h"
#include "runtime/Platform.h"
#include "runtime/ProgramSupport.h"
#include "runtime/Progress.h"
#include "stream/Stream.h"

namespace cubestrip {

namespace {

// Runs the option form of the command line, from the arguments to the exit status. RunOptionForm
// parses them, answers help and version, and has PlanStrips settle every output name before any
// conversion starts. Worker threads then take the plans by index; Convert checks names and shape,
// waits at the TMemoryGate, loads, saves and fills a TOutcome. The calling thread tells the
// outcomes in input order, lines for people on errors and JSON on out. The gate and the
// TBatchProgress are shared by all workers, so both must outlive them.
TString Number(int64_t n) { return StringFromBytes(std::to_string(n)); }

// The program saves its strips at this level, in both forms.
constexpr int kCompression = 5;

// Where machines do not say how much memory they have.
constexpr int64_t kFallbackMemory = int64_t(4) << 30;
// Runs of this many pixels and more take a while: below it a progress line
// would only flicker.
constexpr int64_t kLargeRunPixels = 4000000;
constexpr int64_t kLongRunMilliseconds = 1000;

bool EndsInSeparator(const TString &path)
{
    // The library reads a backslash as a slash on every platform.
    return !path.empty() && (path.back() == u'/' || path.back() == u'\\');
}

// The strip's file name alone: the classic name's last part.
TString StripFileName(const TString &input)
{
    const TString name = OutputPathFor(input);
    const size_t slash = name.rfind(u'/');
    return slash == TString::npos ? name : name.substr(slash + 1);
}

// One spelling for every name of a file, as far as the text goes: full, in
// slashes, without "." and with ".." taken back; on Windows in one case.
TString CollisionKey(const TString &path)
{
    TString full = WithSlashes(path);
    if (IsRelativePath(full)) {
        const TString here = WithSlashes(WorkingDirectory());
        // Without a known working directory the name stays relative, so it cannot be matched with
        // a full spelling of the same file.
        full = here.empty() ? full : JoinPath(here, full);
    }
    const TString root = WithSlashes(RootOf(full, NativePathStyle()));
    std::vector<TString> parts;
    size_t at = root.size();
    // With root "/", the path "/a/./b//../c.png" gives the parts a and b, drops b at "..", and
    // ends as "/a/c.png". Empty parts, from doubled or trailing slashes, are skipped.
    while (at <= full.size()) {
        size_t end = full.find(u'/', at);
        if (end == TString::npos)
            end = full.size();
        const TString part = full.substr(at, end - at);
        if (part == u"..") {
            // A ".." with nothing left to take back is dropped, since the parent of the root is
            // the root.
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != u".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    TString key = root;
    for (size_t i = 0; i < parts.size(); ++i)
        key += (i ? u"/" : u"") + parts[i];
    // Only ASCII letters are folded: names that differ in the case of other letters keep different
    // keys.
    if (NativePathStyle() == TPathStyle::Windows)
        for (char16_t &c : key)
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c - u'A' + u'a');
    return key;
}

TString UsageReasonForOutput(size_t inputs)
{
    return u"-o names one file, but there are " + Number(int64_t(inputs)) +
           u" inputs; end the name with / to name a folder";
}

// --- One input --------------------------------------------------------------

struct TOutcome {
    enum TStatus { WRITTEN, PLANNED, FAILED };
    // Starts as FAILED, so an early return needs to fill in just the name and the reason.
    TStatus status = FAILED;
    TString failedName; // what the reason line names
    TString reason;
    // The shape fields below mean something only when this is true. It can be true for a failed
    // input too, when the failure came after the shape was found.
    bool shapeKnown = false;
    int width = 0;
    int height = 0;
    int edge = 0;
    TCrossLayout layout = TCrossLayout::Vertical;
    std::vector<TString> warnings;
};

const char16_t *LayoutName(TCrossLayout layout)
{
    return layout == TCrossLayout::Horizontal ? u"horizontal" : u"vertical";
}

// The whole run's progress line, fed by every conversion's reports from its
// own thread; each input counts the same, its loading the first half of it.
class TBatchProgress {
  public:
    TBatchProgress(TConsoleWriter &errors, size_t inputs, bool wanted)
        : _line(errors), _fractions(inputs, 0.0), _wanted(wanted && IsTerminal(errors.File()) != 0)
    {
    }

    bool Wanted() const { return _wanted; }

    void NotePixels(int64_t pixels)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _pixels += pixels;
        if (_wanted && _pixels >= kLargeRunPixels)
            _line.Start();
    }

    void Report(size_t input, int phase, int64_t done, int64_t total)
    {
        // A run of many small files is long too.
        if (_wanted && TProgressLine::SteadyMilliseconds() - _begun >= kLongRunMilliseconds)
            _line.Start();
        // An unknown or zero total counts as nothing done, which also avoids dividing by zero;
        // done is held between 0 and total.
        double part = total > 0 ? double(std::min(std::max<int64_t>(done, 0), total)) / double(total) : 0.0;
        // 250 of 1000 bytes loaded gives 0.125; the same share of a later phase gives 0.625.
        part = phase == PROGRESS_LOADING ? part / 2 : 0.5 + part / 2;
        std::lock_guard<std::mutex> lock(_mutex);
        // The larger value wins, so an input's share does not fall back when a report comes in
        // lower than an earlier one.
        _fractions[input] = std::max(_fractions[input], part);
        ShowLocked();
    }

    void Finish(size_t input)
    {
        // Failed and planned inputs are finished too; without this their share would stay short of
        // 1 and the run's total could not reach its end.
        std::lock_guard<std::mutex> lock(_mutex);
        _fractions[input] = 1.0;
        ShowLocked();
    }

    // Lines for people, between two showings of the progress line.
    void WriteLines(TConsoleWriter &errors, const std::vector<TString> &lines)
    {
        if (lines.empty())
            return;
        // Held over clearing and writing, so no worker can show the progress line again in
        // between.
        std::lock_guard<std::mutex> lock(_mutex);
        _line.Clear();
        for (const TString &line : lines)
            errors.WriteLine(line);
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _line.Clear();
    }

  private:
    // The caller must hold _mutex. Shares are summed in thousandths: three inputs at 1, 0.5 and 0
    // show as 1500 of 3000.
    void ShowLocked()
    {
        double sum = 0;
        for (double f : _fractions)
            sum += f;
        _line.Show(0, static_cast<int64_t>(sum * 1000), static_cast<int64_t>(_fractions.size()) * 1000);
    }

    // Guards _fractions and _pixels, which the workers change. _wanted and _begun keep their
    // values after construction and are read without it.
    std::mutex _mutex;
    TProgressLine _line;
    std::vector<double> _fractions;
    int64_t _pixels = 0;
    bool _wanted;
    int64_t _begun = TProgressLine::SteadyMilliseconds();
};

// What the conversions of one run have in common. It holds references, so the line, the gate and
// the progress must live until the last worker has ended.
struct TJobContext {
    const TOptionLine &line;
    TMemoryGate &gate;
    int64_t unknownCost; // what a cross whose size the header does not tell may take
    TBatchProgress &progress;
};

// The bytes a loaded cross may hold: four for each pixel at most.
int64_t CrossBytes(int width, int height) { return int64_t(width) * height * 4; }

void NoteShape(TOutcome &outcome, const TCrossShape &shape, int factor)
{
    outcome.shapeKnown = true;
    outcome.layout = shape.layout;
    outcome.edge = shape.edge;
    // Multiplied before dividing, and in 64 bits so the product cannot overflow. Edge 10 with
    // factor 4 gives 60 / 4 = 15 columns but only 2 rows; six faces of 2 cover 12 columns, and the
    // other 3 get the warning.
    outcome.width = static_cast<int>(int64_t(shape.edge) * 6 / factor);
    outcome.height = shape.edge / factor;
}

// Whether the cross's shape lets a strip be made; the outcome's failure if not.
bool CheckShape(TOutcome &outcome, const TPlannedStrip &plan, const TOptionLine &line, int width, int height)
{
    const TResult<TCrossShape> shape = FindCrossShape(width, height, line.layout);
    if (!shape) {
        outcome.failedName = plan.input;
        outcome.reason = shape.Reason();
        return false;
    }
    // Noted before the next check, so that a strip refused for having no rows still reports its
    // edge and layout: edge 3 with factor 4 gives height 0.
    NoteShape(outcome, *shape, line.factor);
    if (shape->edge / line.factor == 0) {
        // libpng would refuse a strip without rows; the cause is the factor.
        outcome.failedName = plan.output;
        outcome.reason = EmptyStripReason(shape->edge, line.factor);
        return false;
    }
    return true;
}

// Releases what a conversion took from the gate, whichever way it ends.
class TGateHold {
  public:
    TGateHold(TMemoryGate &gate, int64_t bytes) : _gate(gate), _bytes(bytes) { _gate.Acquire(_bytes); }
    ~TGateHold() { _gate.Release(_bytes); }
    // A copy would release the same bytes twice.
    TGateHold(const TGateHold &) = delete;
    TGateHold &operator=(const TGateHold &) = delete;

  private:
    TMemoryGate &_gate;
    int64_t _bytes;
};

// The cheap checks come first, so an input that cannot succeed is refused before it waits for
// memory or is decoded. Expected failures are returned as outcomes; exceptions pass through to
// ConvertCatching.
TOutcome Convert(const TPlannedStrip &plan, size_t index, const TJobContext &job)
{
    const TOptionLine &line = job.line;
    TOutcome outcome;
    if (!plan.failure.empty()) {
        outcome.failedName = plan.input;
        outcome.reason = plan.failure;
        return outcome;
    }
    // Saving over the input (sky a link to sky_strip.png) would destroy it.
    if (!plan.toStdout && SameFile(FileNameOf(plan.input), FileNameOf(plan.output))) {
        outcome.failedName = plan.output;
        outcome.reason = kOutputIsInput;
        return outcome;
    }
    // A header that already rules out a cross saves decoding the pixels.
    int width = 0, height = 0;
    // When the header does not tell the size, the shape check, the pixel count and the end of a
    // dry run all wait until the cross is loaded.
    const bool probed = ProbePixmapSize(TSource(plan.input), &width, &height) != 0;
    if (probed) {
        if (!CheckShape(outcome, plan, line, width, height))
            return outcome;
        job.progress.NotePixels(int64_t(width) * height);
        if (line.dryRun) {
            outcome.status = TOutcome::PLANNED;
            return outcome;
        }
    }

    // May block until other conversions give memory back. An input of unknown size asks for the
    // gate's whole limit, so it waits until nothing else is held. Declared before cross, so that
    // on every way out this function lets go of the pixels before it gives their bytes back.
    TGateHold hold(job.gate, probed ? CrossBytes(width, height) : job.unknownCost);
    // Lives to the end of the function, so the reports of saving reach the hook as well as those
    // of loading. The index is captured by value and tells whose share to raise.
    std::optional<TProgressScope> scope;
    if (job.progress.Wanted())
        scope.emplace([&job, index](int phase, int64_t done, int64_t total) {
            job.progress.Report(index, phase, done, total);
        });
    PPixmap cross = job.progress.Wanted() ? LoadPixmapReportingProgress(TSource(plan.input))
                                          : LoadPixmap(TSource(plan.input));
    if (!cross) {
        outcome.failedName = plan.input;
        // Built from the record the load left behind, so it is asked for before anything else is
        // loaded here. The false says that relative names belong to the current folder.
        outcome.reason = LoadFailureReason(plan.input, TString(), false);
        return outcome;
    }
    if (!probed) {
        if (!CheckShape(outcome, plan, line, cross->width, cross->height))
            return outcome;
        job.progress.NotePixels(int64_t(cross->width) * cross->height);
    }
    if (line.dryRun) {
        outcome.status = TOutcome::PLANNED;
        return outcome;
    }

    // The layout is the one CheckShape found in the picture, not the one asked for on the line.
    const TStripStyle style{outcome.layout, line.filter, line.linear};
    TSource target(plan.output);
    if (plan.toStdout)
        target = TSource(PStream(TCStream::CreateWithCStream(stdout, MODE_WRITE)));
    bool saved = SaveStripPNG(cross, outcome.edge, line.factor, style, target, kCompression) != 0;
    TString failure = saved ? TString() : LastSaveFailure();
    // stdout is buffered, so the save can succeed while bytes still wait. A closed pipe or a full
    // disk may show only at this flush, and then the outcome must be a failure.
    if (saved && plan.toStdout && std::fflush(stdout) != 0) {
        saved = false;
        failure = u"standard output cannot be written to";
    }
    // Frees the pixels as soon as the strip is saved, while the gate still counts them.
    cross.reset();
    if (!saved) {
        outcome.failedName = plan.output;
        outcome.reason = failure;
        return outcome;
    }
    outcome.status = TOutcome::WRITTEN;
    if (outcome.edge % line.factor != 0)
        outcome.warnings.push_back(
            WarningLine(plan.output, UncoveredColumnsWarning(outcome.edge, line.factor)));
    return outcome;
}

// Rethrows the exception to sort it by type. The first handler that fits wins, so the catch-all
// has to stay last.
TString ErrorText(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const TObject &e) {
        return e.ToString();
    } catch (const std::string &text) {
        return StringFromBytes(text);
    } catch (const std::exception &e) {
        return StringFromBytes(e.what());
    } catch (...) {
        return u"unknown error";
    }
}

// The border no exception may cross: one that left a worker's function would end the whole
// program. The outcome starts afresh, so a shape found before the throw is not reported.
TOutcome ConvertCatching(const TPlannedStrip &plan, size_t index, const TJobContext &job)
{
    try {
        return Convert(plan, index, job);
    } catch (...) {
        TOutcome outcome;
        outcome.failedName = plan.input;
        outcome.reason = ErrorText(std::current_exception());
        return outcome;
    }
}

// --- What the run prints ----------------------------------------------------

TString JsonNumber(bool known, int64_t value) { return known ? Number(value) : TString(u"null"); }

// Reasons are Unicode text already: their 16-bit units are read as such.
TString JsonText(const TString &text) { return JsonString(text, TPathStyle::Windows); }

TString JsonLine(const TPlannedStrip &plan, const TOutcome &outcome, int factor)
{
    // Follows the shape, not the status: a failed input whose shape was found still gets its
    // numbers, and one without gets null.
    const bool shape = outcome.shapeKnown;
    const char16_t *status = outcome.status == TOutcome::WRITTEN   ? u"written"
                             : outcome.status == TOutcome::PLANNED ? u"planned"
                                                                   : u"failed";
    TString text = u"{\"input\": " + JsonString(plan.input);
    // The output is empty for a name that matched no file, since PlanStrips gives such a plan
    // none.
    text += u", \"output\": " + (plan.output.empty() ? TString(u"null") : JsonString(plan.output));
    text += u", \"width\": " + JsonNumber(shape, outcome.width);
    text += u", \"height\": " + JsonNumber(shape, outcome.height);
    text += u", \"edge\": " + JsonNumber(shape, outcome.edge);
    text += u", \"factor\": " + Number(factor);
    text +=
        u", \"layout\": " + (shape ? u"\"" + TString(LayoutName(outcome.layout)) + u"\"" : TString(u"null"));
    text += u", \"status\": \"" + TString(status) + u"\"";
    text += u", \"reason\": " +
            (outcome.status == TOutcome::FAILED ? JsonText(outcome.reason) : TString(u"null"));
    return text + u"}";
}

std::vector<TString> LinesForPeople(const TPlannedStrip &plan, const TOutcome &outcome, bool quiet)
{
    // Comes before the test of quiet, so failures are told in a quiet run too; what quiet drops is
    // the planned lines and the warnings.
    if (outcome.status == TOutcome::FAILED)
        return {ReasonLine(outcome.failedName, outcome.reason)};
    if (quiet)
        return {};
    std::vector<TString> lines;
    if (outcome.status == TOutcome::PLANNED)
        lines.push_back(ReasonLine(
            plan.input, u"would write " +
                            (plan.toStdout ? TString(u"standard output") : ShownName(plan.output)) + u", " +
                            Number(outcome.width) + u" x " + Number(outcome.height) + u" pixels"));
    lines.insert(lines.end(), outcome.warnings.begin(), outcome.warnings.end());
    return lines;
}

int JobCount(const TOptionLine &line, size_t inputs)
{
    int64_t jobs = line.jobs;
    if (jobs <= 0)
        jobs = ProcessorCount();
    // No more threads than inputs, and at least one even if the processor count comes back as 0:
    // 16 processors and 3 inputs give 3.
    return static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(jobs, int64_t(inputs))));
}

} // namespace

// Works in two passes, because the checks on -o need the number of inputs after all names are
// expanded. A failure returned here stops the run before anything is written.
TResult<std::vector<TPlannedStrip>> PlanStrips(const TOptionLine &line)
{
    std::vector<TPlannedStrip> plans;
    for (const TString &name : line.inputs) {
        const std::vector<TString> names = ExpandInputName(name);
        // A name that matches nothing becomes a plan that carries its failure, so the other inputs
        // are still converted. It counts as an input in the checks below.
        if (names.empty())
            plans.push_back({name, TString(), u"no file matches this name", false});
        for (const TString &input : names)
            plans.push_back({input, TString(), TString(), false});
    }

    const bool toStdout = line.outputGiven && line.output == u"-";
    // A trailing separator makes the output a folder without a look at the disk; otherwise the
    // name must be an existing folder.
    const bool toFolder = line.outputGiven && !toStdout &&
                          (EndsInSeparator(line.output) || PathKind(line.output) == PATH_FOLDER);
    if (toStdout && line.json)
        return TFailure(std::string_view("-o - and --json would both write to standard output"));
    if (toStdout && plans.size() > 1)
        return TFailure(u"-o - writes one strip, but there are " + Number(int64_t(plans.size())) +
                        u" inputs");
    if (line.outputGiven && !toStdout && !toFolder && plans.size() > 1)
        return TFailure(UsageReasonForOutput(plans.size()));

    std::map<TString, size_t> taken;
    for (size_t i = 0; i < plans.size(); ++i) {
        TPlannedStrip &plan = plans[i];
        if (!plan.failure.empty())
            continue;
        if (toStdout) {
            plan.output = u"-";
            plan.toStdout = true;
            continue;
        }
        plan.output = !line.outputGiven ? OutputPathFor(plan.input)
                      : toFolder        ? JoinPath(line.output, StripFileName(plan.input))
                                        : line.output;
        // emplace leaves an existing entry alone, so at still leads to the plan that took the name
        // first and the message can name both. Inputs of one name from different folders can meet
        // here when the output is a folder.
        const auto [at, fresh] = taken.emplace(CollisionKey(plan.output), i);
        if (!fresh)
            return TFailure(ShownName(plans[at->second].input) + u" and " + ShownName(plan.input) +
                            u" would both write " + ShownName(plan.output));
    }
    return plans;
}

void TMemoryGate::Acquire(int64_t bytes)
{
    std::unique_lock<std::mutex> lock(_mutex);
    // With a limit of 8 and 5 held, a request for 4 waits. The test for no holders lets a request
    // larger than the limit run alone; without it that request would wait for ever.
    _released.wait(lock, [&] { return _holders == 0 || _held + bytes <= _limit; });
    _held += bytes;
    ++_holders;
}

void TMemoryGate::Release(int64_t bytes)
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _held -= bytes;
        --_holders;
    }
    // Wakes every waiter, because they want different amounts: a single one woken might not fit
    // while another would.
    _released.notify_all();
}

int64_t TMemoryGate::Held() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _held;
}

int RunOptionForm(const std::vector<TString> &args, TConsoleWriter &out, TConsoleWriter &errors)
{
    const TResult<TOptionLine> parsed = ParseOptionLine(args);
    if (!parsed) {
        errors.WriteLine(u"cubestrip: " + parsed.Reason() + u"; see cubestrip --help");
        return OPTION_EXIT_USAGE;
    }
    const TOptionLine &line = *parsed;
    if (line.answer == TOptionLine::HELP) {
        for (const TString &text : UsageLines(TString()))
            out.WriteLine(text);
        return OPTION_EXIT_OK;
    }
    if (line.answer == TOptionLine::VERSION) {
        out.WriteLine(VersionLine());
        out.WriteLine(LicenceLine());
        return OPTION_EXIT_OK;
    }
    const TResult<std::vector<TPlannedStrip>> planned = PlanStrips(line);
    if (!planned) {
        errors.WriteLine(u"cubestrip: " + planned.Reason() + u"; see cubestrip --help");
        return OPTION_EXIT_USAGE;
    }
    const std::vector<TPlannedStrip> &plans = *planned;

    int64_t memory = PhysicalMemoryBytes();
    if (memory <= 0)
        memory = kFallbackMemory;
    // Half the memory is the limit. On 8 GiB that is 4 GiB, and a 12288 x 16384 cross counts as
    // 768 MiB, so five of them can be held at once and a sixth waits.
    TMemoryGate gate(memory / 2);
    TBatchProgress progress(errors, plans.size(), !line.quiet);
    const TJobContext job{line, gate, memory / 2, progress};

    // Each input is converted on a thread of its own, taken in order; the
    // outcomes are told in the order of the inputs as each one's turn comes.
    std::vector<std::optional<TOutcome>> outcomes(plans.size());
    std::mutex mutex;
    std::condition_variable finished;
    std::atomic<size_t> next{0};
    auto work = [&] {
        // The atomic increment gives each index to one thread. Numbers past the end mean there is
        // no work left.
        for (size_t k = next++; k < plans.size(); k = next++) {
            TOutcome outcome = ConvertCatching(plans[k], k, job);
            progress.Finish(k);
            {
                // Stored under the lock the telling thread waits with, so the wake-up cannot fall
                // between its test and its sleep.
                std::lock_guard<std::mutex> lock(mutex);
                outcomes[k] = std::move(outcome);
            }
            finished.notify_all();
        }
    };
    std::vector<std::thread> workers;
    // However the telling ends, no input is taken up any more and the
    // threads are waited for.
    struct TJoiner {
        std::atomic<size_t> &next;
        std::vector<std::thread> &workers;
        size_t count;
        ~TJoiner()
        {
            // Workers finish the input they are on and then find no index left. Joining matters
            // when a write to out throws: destroying a thread that is still joinable ends the
            // program. The joiner is declared last of what the workers use, so it is destroyed
            // first.
            next = count;
            for (std::thread &worker : workers)
                worker.join();
        }
    } joiner{next, workers, plans.size()};
    const int jobs = JobCount(line, plans.size());
    for (int k = 0; k < jobs; ++k) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error &) {
            // Threads are an optimisation: the ones that started do the work,
            // or this thread does when none did.
            break;
        }
    }

    bool anyFailed = false;
    for (size_t k = 0; k < plans.size(); ++k) {
        if (workers.empty()) {
            // No thread could be started, so the input is converted here, just before it is told.
            outcomes[k] = ConvertCatching(plans[k], k, job);
        } else {
            std::unique_lock<std::mutex> lock(mutex);
            // Waits for this very input; the outcomes of later ones that finish sooner stay in
            // their slots until their turn.
            finished.wait(lock, [&] { return outcomes[k].has_value(); });
        }
        // Read without the lock: a slot is written once, before the wait above sees it, and the
        // vector is not resized while workers run.
        const TOutcome &outcome = *outcomes[k];
        anyFailed = anyFailed || outcome.status == TOutcome::FAILED;
        progress.WriteLines(errors, LinesForPeople(plans[k], outcome, line.quiet));
        if (line.json) {
            progress.Clear();
            out.WriteLine(JsonLine(plans[k], outcome, line.factor));
        }
    }
    progress.Clear();
    return anyFailed ? OPTION_EXIT_FAILED : OPTION_EXIT_OK;
}

} // namespace cubestrip
