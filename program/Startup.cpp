// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "program/Startup.h"

#include "runtime/Path.h"
#include "runtime/Platform.h"
#include "runtime/ProgramSupport.h"

namespace cubestrip {

TString EnterProgramFolder()
{
    const TString startFolder = WorkingDirectory();
    const TString path = WithSlashes(ProgramFilePath());
    size_t slash = path.rfind(u'/');
    TString folder;
    // With no "/" after the first character the folder stays empty and the
    // working directory is left alone.
    if (slash != TString::npos && slash > 0) {
        // A program in a drive's root runs in that root: "C:/" keeps its slash.
        folder = path.substr(0, path[slash - 1] == u':' ? slash + 1 : slash);
    }
    ChangeWorkingDirectory(folder);
    return startFolder;
}

} // namespace cubestrip
