// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "../runtime/Api.h"
#include "../runtime/Result.h"
#include "Stream.h"

namespace cubestrip {

// A file stream that takes the place of a target file only when committed.
//
// Where the target is a regular file, or absent, the bytes go to a temporary
// file beside it, which Commit() puts in the target's place keeping the old
// file's permissions and owner where the process may set them. Where the
// target exists and is not a regular file (a device, a FIFO, a socket), or
// its folder cannot take a new file but the file itself is writable, the
// target is opened and written directly, as opening the path would. A
// symbolic link is followed: the file it names is what gets replaced (or
// created, for a dangling link), and the link stays. A directory, a file
// that cannot be opened for writing and a name holding a 0 character are
// refused. Backslashes separate folders, as in every path the library opens.
// Without Commit() (a failure, the stream dropped, an interrupting signal)
// the temporary file is removed and the target is left as it was; a direct
// write cannot be taken back and leaves what was written by then.
//
// The stream keeps its own buffer and writes only forward. A failed write is
// not raised: the stream keeps the system's reason from the call that
// failed, drops the bytes after it, and Commit() reports it.
//
// The platform parts live in stream/posix/ and stream/windows/; each makes
// its system calls through one table (SaveCalls.h there), which tests
// replace to fail any step.
class CUBESTRIP_API TReplacementStream : public TStream {
  public:
    TReplacementStream() = default;
    TReplacementStream(const TReplacementStream &) = delete;
    TReplacementStream &operator=(const TReplacementStream &) = delete;
    ~TReplacementStream() override;

    // Null when the target cannot be written; *reason (if given) then holds
    // the operating system's words for why.
    static std::shared_ptr<TReplacementStream> Open(const TString &path, TString *reason = nullptr);

    // Pushes every byte to the disk and puts the file in the target's place.
    // 1 on success; 0 on failure, with *reason as for Open. The stream is
    // closed either way. A stream closed before Commit() was discarded:
    // Commit() then gives 0.
    int Commit(TString *reason = nullptr);

    // Closes the stream and removes the temporary file; the target is left
    // as it was (a direct write cannot be taken back).
    void Discard();

    int64_t Pos() override;
    int64_t Size() override;
    // Hands the buffered bytes to the system.
    int Flush() override;
    // The same as Discard(): only Commit() puts the file in place.
    int Close() override;
    // Write-only: reads give nothing.
    int Read(void *buf, int count) override;
    int Write(const void *buf, int count) override;

    struct TPlatform; // what the platform part keeps
    std::unique_ptr<TPlatform> _platform;

  private:
    // The buffered bytes to the file, or the reason of the first write
    // that failed, then and later.
    TStatus PushBuffer();
    // The platform's write of every byte given.
    TStatus WriteOut(const uint8_t *bytes, size_t count);

    std::vector<uint8_t> _buffer;
    size_t _buffered = 0;
    int64_t _pos = 0;
    bool _open = false; // set by Open, cleared by Commit and Discard
    TStatus _written;   // every write so far, or why one failed
};

using PReplacementStream = std::shared_ptr<TReplacementStream>;

} // namespace cubestrip
