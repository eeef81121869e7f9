// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "program/FailureReasons.h"

#include "codecs/PixmapLoader.h"
#include "program/Console.h"
#include "runtime/Path.h"
#include "runtime/Platform.h"
#include "stream/OpenStream.h"

namespace cubestrip {

namespace {

TString OrIfEmpty(const TString &reason, const TString &otherwise)
{
    return reason.empty() ? otherwise : reason;
}

TString MissingReason(const TString &input, const TString &startFolder, bool inProgramFolder)
{
    if (!inProgramFolder || !IsRelativePath(input))
        return u"no such file";
    const TString here = WorkingDirectory();
    TString reason = u"no such file in the program's folder";
    // Appended in two steps: GCC 12 warns falsely about " " + a temporary.
    if (!here.empty()) {
        reason += u' ';
        reason += ShownName(here);
    }
    reason += u", where relative names are looked up";
    if (!startFolder.empty() && startFolder != here) {
        const TString there = JoinPath(startFolder, input);
        const int kind = PathKind(there);
        if (kind == PATH_READABLE || kind == PATH_UNREADABLE)
            reason += FullPathHint(startFolder, there);
    }
    return reason;
}

} // namespace

TString FullPathHint(const TString &startFolder, const TString &there)
{
    // Opens with "; " because callers append it to a sentence already begun.
    return u"; to convert the one in " + ShownName(startFolder) + u", give its full path: " +
           ShownName(there);
}

TString LoadFailureReason(const TString &input, const TString &startFolder, bool inProgramFolder)
{
    const TString refusal = LastReaderRefusal();
    if (!refusal.empty())
        return refusal;
    // A protocol "::" name is no file-system name to look at: the load's
    // record says which protocol no factory took, or that the data was not
    // recognised. "file::NAME" is NAME.
    if (!IsPlainPath(input)) {
        const TString file = FileNameOf(input);
        if (file.empty())
            return OrIfEmpty(LastLoadRefusal(),
                             u"cannot be opened, or is not recognised as a BMP, TGA, PNG or JPEG image");
        return LoadFailureReason(file, startFolder, inProgramFolder);
    }
    TString systemReason;
    switch (PathKind(input, &systemReason)) {
    case PATH_MISSING: return MissingReason(input, startFolder, inProgramFolder);
    case PATH_FOLDER: return u"is a folder, not an image file";
    case PATH_UNREADABLE: return u"cannot be read: permission denied";
    case PATH_SOCKET: return u"is a socket, not an image file";
    case PATH_REFUSED: return systemReason;
    default: return u"is not recognised as a BMP, TGA, PNG or JPEG image";
    }
}

} // namespace cubestrip
