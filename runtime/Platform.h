#pragma once

#include "runtime/Strings.h"

// The few process services the program needs, behind one small layer so the
// rest of the code does not care which platform it runs on.

// The full path of the running program's own file; empty when unknown.
TString ProgramFilePath();

// Makes path the working directory; an empty path changes nothing. Returns 1
// on success, else 0.
int ChangeWorkingDirectory(const TString &path);

// 1 when both paths name one existing file (the same file reached through a
// link counts), else 0. Backslashes separate folders, as when opening.
int SameFile(const TString &a, const TString &b);
