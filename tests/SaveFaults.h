// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

// Faults injected into the system calls of a save (TReplacementStream), in
// the manner of SQLite's I/O-error tests: while a TSaveFaults lives, every
// call of the platform's save table goes through it, is logged as a step,
// and the one numbered failAt fails as the system would, with the error
// whose words InjectedFaultReason() gives. A failed close still closes. The
// POSIX side is tests/posix/SaveFaults.cpp, Windows has its own beside it.

#include <algorithm>
#include <cstddef>
#include <vector>

#include "runtime/Strings.h"
#include "stream/MemoryStream.h"

using namespace cubestrip;

enum class TSaveStep {
    Open,            // an existing file or device (on Windows also the look at the target)
    CreateTemporary, // the .cubestrip-XXXXXX file
    Read,            // a temporary file read back, to be written in place
    Write,
    Reserve,  // the new length taken in a file written in place (POSIX)
    Sync,     // fsync, FlushFileBuffers
    Truncate, // a file written in place cut at its new end
    SetMode,
    SetOwner,
    SetMarks,      // Windows' hidden, system and not-indexed marks
    DeleteOnClose, // Windows' deletion mark on the temporary file, set or taken back
    Rename,        // to a target that is not there (MoveFileExW on Windows)
    Replace,       // ReplaceFileW over a target that is there
    SyncFolder,
    Close,          // a file that was written (on Windows every handle)
    CloseUnwritten, // one only looked at, read or tried (POSIX)
    Remove,
};

// Sends SIGTERM to the whole process (kill, not raise), so that any thread
// that does not hold it back may take it.
void TerminateThisProcess();

class TSaveFaults {
  public:
    // failAt: the step to fail, from 0; -1 fails none. refuseTemporaries:
    // every temporary file is refused for want of permission, as in a folder
    // that takes no new file, so that the target is written in place.
    // refuseRenames: every rename is refused with EPERM, as in a sticky
    // folder, so that the temporary's bytes are written in place (POSIX).
    explicit TSaveFaults(int failAt = -1, bool refuseTemporaries = false, bool refuseRenames = false);
    ~TSaveFaults();
    TSaveFaults(const TSaveFaults &) = delete;
    TSaveFaults &operator=(const TSaveFaults &) = delete;

    // For the installed calls: logs the step; true when it is the one to
    // fail.
    bool Fails(TSaveStep step)
    {
        _steps.push_back(step);
        if (_signalAt >= 0 && _steps.size() == static_cast<size_t>(_signalAt) + 1)
            TerminateThisProcess();
        return _failAt >= 0 && _steps.size() == static_cast<size_t>(_failAt) + 1;
    }
    bool RefusesTemporaries() const { return _refuseTemporaries; }
    bool RefusesRenames() const { return _refuseRenames; }
    bool DiskFull() const { return _diskFull; }
    bool RefusesTemporariesBesideTheTarget() const { return _refuseBeside; }

    // The process gets SIGTERM (TerminateThisProcess) as the step numbered
    // so (from 0) begins, and ends by it whenever the save lets it; run in a
    // child process.
    void SignalAt(int step) { _signalAt = step; }
    // Room for a write in place cannot be reserved: the disk is full.
    void FillDisk() { _diskFull = true; }
    // Temporary files are refused for want of permission in every folder
    // but the system's temporary one (POSIX's /tmp), as in a folder that
    // takes no new file.
    void RefuseTemporariesBesideTheTarget() { _refuseBeside = true; }

    const std::vector<TSaveStep> &Steps() const { return _steps; }

  private:
    int _failAt;
    bool _refuseTemporaries;
    bool _refuseRenames;
    int _signalAt = -1;
    bool _diskFull = false;
    bool _refuseBeside = false;
    std::vector<TSaveStep> _steps;
};

// The system's words for the error a failed step gives, as a save reports
// them.
TString InjectedFaultReason();

// A stream that takes `room` bytes in all, then nothing more: a disk that
// fills up under an encoder writing to an open stream.
class TLimitedStream : public TMemoryStream {
  public:
    explicit TLimitedStream(int room) : _room(room) {}
    int Write(const void *buf, int count) override
    {
        const int n = std::min(count, _room);
        _room -= n;
        return n > 0 ? TMemoryStream::Write(buf, n) : 0;
    }

  private:
    int _room;
};
