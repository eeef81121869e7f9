// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "program/ProgressLine.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "runtime/Platform.h"
#include "runtime/Progress.h"

namespace cubestrip {

namespace {

const char16_t *PhaseName(int phase)
{
    switch (phase) {
    case PROGRESS_LOADING: return u"loading";
    case PROGRESS_BUILDING: return u"building";
    case PROGRESS_WRITING: return u"writing";
    default: return u"working";
    }
}

int Percent(int64_t done, int64_t total)
{
    if (total <= 0)
        return 0;
    return static_cast<int>(std::clamp<int64_t>(done, 0, total) * 100 / total);
}

} // namespace

TProgressLine::TProgressLine(TConsoleWriter &out, TClock clock) : _out(out), _clock(std::move(clock)) {}

TProgressLine::~TProgressLine() { Clear(); }

int64_t TProgressLine::SteadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void TProgressLine::Show(int phase, int64_t done, int64_t total)
{
    if (!_started)
        return;
    const int percent = Percent(done, total);
    if (phase == _phase && percent == _percent)
        return;
    const int64_t now = _clock();
    if (phase == _phase && now - _shownAt < kMinInterval)
        return;
    TString text = u"\rcubestrip: ";
    text += PhaseName(phase);
    text += u' ';
    text += StringFromBytes(std::to_string(percent));
    text += u'%';
    // Spaces cover what is left of a longer line before.
    const size_t width = text.size() - 1;
    if (width < _width)
        text.append(_width - width, u' ');
    if (width > _width) {
        // A signal that ends the run erases the line too, from its handler,
        // so the shell's prompt does not follow it on the same line. Set
        // before the line shows, so no moment shows a line it would miss.
        std::string blank(width + 2, ' ');
        blank.front() = blank.back() = '\r';
        SetFatalSignalText(_out.File(), blank);
        _width = width;
    }
    _out.WriteText(text);
    _phase = phase;
    _percent = percent;
    _shownAt = now;
}

void TProgressLine::Clear()
{
    if (_width == 0)
        return;
    TString blank(1, u'\r');
    blank.append(_width, u' ');
    blank += u'\r';
    _out.WriteText(blank);
    SetFatalSignalText(_out.File(), {});
    _width = 0;
    _phase = 0;
    _percent = -1;
}

} // namespace cubestrip
