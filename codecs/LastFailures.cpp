// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

// The only state the codecs keep between calls: why this thread's last load
// or save failed, read by the caller once the call has returned. Everything
// an operation needs while it runs lives in its own context.

#include "codecs/LastFailures.h"
#include "codecs/PixmapLoader.h"
#include "codecs/PngWriter.h"

namespace cubestrip {

namespace {

// Each thread's own: a call on one thread never sees another's reason.
thread_local TString lastRefusal;
thread_local TString lastSaveFailure;

} // namespace

TString LastLoadRefusal() { return lastRefusal; }

void ClearLoadRefusal() { lastRefusal.clear(); }

void RecordLoadRefusal(const TString &reason)
{
    if (lastRefusal.empty())
        lastRefusal = reason;
}

void RecordLoadRefusal(std::string_view reason) { RecordLoadRefusal(StringFromBytes(reason)); }

TString LastSaveFailure() { return lastSaveFailure; }

void RecordSaveFailure(const TString &reason) { lastSaveFailure = reason; }

} // namespace cubestrip
