// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

// Inside the library only: not installed.

#include "../runtime/Strings.h"

namespace cubestrip {

// Why no reader got to refuse the source (it could not be opened, or no
// reader knew its data): what LastLoadRefusal gives when no reader refused.
void RecordSourceFailure(const TString &reason);

// This thread's whole load record, for a probe to put back as it found it.
struct TLoadRecord {
    TString reader;
    TString source;
};
TLoadRecord CurrentLoadRecord();
void RestoreLoadRecord(const TLoadRecord &record);

// Sets what LastSaveFailure gives on this thread; a save calls it once, at
// its end.
void RecordSaveFailure(const TString &reason);

} // namespace cubestrip
