// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <functional>

#include "../runtime/Api.h"
#include "Console.h"

namespace cubestrip {

// One line on a terminal that tells the phase of a long run and how far it
// is ("cubestrip: writing 42%"), rewritten in place and erased at the end.
// It shows nothing until started: the run starts it only on a terminal and
// only for an image large enough to take a while.
class TProgressLine {
  public:
    // Milliseconds from any fixed start.
    using TClock = std::function<int64_t()>;

    explicit TProgressLine(TConsoleWriter &out, TClock clock = SteadyMilliseconds);
    ~TProgressLine();
    TProgressLine(const TProgressLine &) = delete;
    TProgressLine &operator=(const TProgressLine &) = delete;

    void Start() { _started = true; }
    bool Started() const { return _started; }

    // A new phase shows at once; within a phase a new percent shows at most
    // every kMinInterval, so a terminal is never flooded.
    void Show(int phase, int64_t done, int64_t total);
    // Erases the line, if one is showing; the next Show writes a fresh one.
    void Clear();

    static constexpr int64_t kMinInterval = 100;
    static int64_t SteadyMilliseconds();

  private:
    TConsoleWriter &_out;
    TClock _clock;
    bool _started = false;
    int _phase = 0;
    int _percent = -1;
    int64_t _shownAt = 0;
    size_t _width = 0; // characters of the line showing; 0 when none
};

} // namespace cubestrip
