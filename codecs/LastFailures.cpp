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
// A reader's refusal comes first; the other is why no reader got to refuse.
thread_local TString readerRefusal;
thread_local TString sourceFailure;
thread_local TString lastSaveFailure;

} // namespace

TString LastLoadRefusal() { return readerRefusal.empty() ? sourceFailure : readerRefusal; }

TString LastReaderRefusal() { return readerRefusal; }

void ClearLoadRefusal()
{
    readerRefusal.clear();
    sourceFailure.clear();
}

void RecordLoadRefusal(const TString &reason)
{
    if (readerRefusal.empty())
        readerRefusal = reason;
}

void RecordLoadRefusal(std::string_view reason) { RecordLoadRefusal(StringFromBytes(reason)); }

void RecordSourceFailure(const TString &reason) { sourceFailure = reason; }

TLoadRecord CurrentLoadRecord() { return {readerRefusal, sourceFailure}; }

void RestoreLoadRecord(const TLoadRecord &record)
{
    readerRefusal = record.reader;
    sourceFailure = record.source;
}

TString LastSaveFailure() { return lastSaveFailure; }

void RecordSaveFailure(const TString &reason) { lastSaveFailure = reason; }

} // namespace cubestrip
