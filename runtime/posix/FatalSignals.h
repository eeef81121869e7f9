// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <signal.h>

#include <string>

#include "../Api.h"

namespace cubestrip {

// What the process leaves behind when a signal ends it: files still to be
// removed (a save's temporary file) and text still to be written (what erases
// a progress line). Every catchable signal whose default action ends the
// process, and that still has that action, first runs a handler that removes
// the listed files and writes the text (runtime/Platform.h,
// SetFatalSignalText), then ends the process by the same signal. A signal
// the process ignores or handles itself is left alone. SIGKILL cannot be
// caught.

// Puts the handler in place where a signal still has its default action.
// Cheap enough to call before every piece of work it guards.
void InstallFatalSignalHandler();

// Lists a file for the handler to remove, by its name in the open folder
// (unlinkat), so that a folder renamed meanwhile loses it all the same; the
// folder must stay open while the file is listed. Its slot, or -1 when the
// list is full (the caller still removes the file itself, only not the
// handler). Call inside a TFatalSignalBlock together with the file's
// creation.
int ListForRemovalOnSignal(int folder, const std::string &name);
// Takes the file off the list again; -1 does nothing.
void UnlistForRemovalOnSignal(int slot);

// Holds back the handled signals while it lives, on every thread: this
// thread blocks them, and one that another thread takes is kept by the
// handler. When the last of these ends, a signal that arrived meanwhile is
// acted on (the files removed, the process ended). So a file and its entry
// in the list change together, and work that must not stop half-way (a file
// copied over another) finishes first. Faults (SIGSEGV and the like) and
// SIGABRT are acted on at once, as ever.
class TFatalSignalBlock {
  public:
    TFatalSignalBlock();
    ~TFatalSignalBlock();
    TFatalSignalBlock(const TFatalSignalBlock &) = delete;
    TFatalSignalBlock &operator=(const TFatalSignalBlock &) = delete;

  private:
    sigset_t _saved;
};

} // namespace cubestrip
