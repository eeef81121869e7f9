#pragma once

#include <memory>

#include "stream/Stream.h"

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
// The platform parts live in stream/posix/ and stream/windows/.
class TReplacementStream : public TCStream {
public:
    ~TReplacementStream() override;

    // Null when the target cannot be written; *reason (if given) then holds
    // the operating system's words for why.
    static std::shared_ptr<TReplacementStream> Open(const TString &path, TString *reason = nullptr);

    // Pushes every byte to the disk and puts the file in the target's place.
    // 1 on success; 0 on failure, with *reason as for Open. The stream is
    // closed either way. A stream closed before Commit() is not trusted (its
    // close may have failed unseen): it is discarded and Commit() gives 0.
    int Commit(TString *reason = nullptr);

    // Closes the stream and removes the temporary file; the target is left
    // as it was (a direct write cannot be taken back).
    void Discard();

    struct TPlatform; // what the platform part keeps
    std::unique_ptr<TPlatform> _platform;
};

using PReplacementStream = std::shared_ptr<TReplacementStream>;
