// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "converter/FailureReasons.h"

#include "codecs/PixmapLoader.h"
#include "runtime/Path.h"
#include "runtime/Platform.h"

namespace cubestrip {

namespace {

// Explains a failed load in words, from what is known after the failure. LoadFailureReason prefers
// the refusal the loader recorded and looks at the path only without one; a missing path goes to
// MissingReason, which may point to the start folder.
TString MissingReason(const TString &input, const TString &startFolder)
{
    if (!IsRelativePath(input))
        return u"no such file";
    const TString here = WorkingDirectory();
    TString reason = u"no such file in the program's folder";
    if (!here.empty())
        reason += u" " + here;
    reason += u", where relative names are looked up";
    // With equal folders the joined path would be the one just found missing.
    if (!startFolder.empty() && startFolder != here) {
        const TString there = JoinPath(startFolder, input);
        // An unreadable file still earns the hint because it exists; a folder of that name does
        // not.
        const int kind = PathKind(there);
        if (kind == PATH_READABLE || kind == PATH_UNREADABLE)
            reason += u"; to convert the one in " + startFolder + u", give its full path: " + there;
    }
    return reason;
}

} // namespace

TString LoadFailureReason(const TString &input, const TString &startFolder)
{
    const TString refusal = LastLoadRefusal();
    if (!refusal.empty())
        return refusal;
    // A protocol "::" name is no file-system name to look at.
    if (!IsPlainPath(input))
        return u"cannot be opened, or is not recognised as a BMP, TGA or PNG image";
    switch (PathKind(input)) {
    case PATH_MISSING: return MissingReason(input, startFolder);
    case PATH_FOLDER: return u"is a folder, not an image file";
    case PATH_UNREADABLE: return u"cannot be read: permission denied";
    // PATH_READABLE lands here: the file opens, so its content is blamed.
    default: return u"is not recognised as a BMP, TGA or PNG image";
    }
}

} // namespace cubestrip
