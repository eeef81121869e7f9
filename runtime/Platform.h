#pragma once

#include <cstddef>

#include "runtime/Strings.h"

// The few process services the program needs, behind one small layer so the
// rest of the code does not care which platform it runs on.

// The full path of the running program's own file; empty when unknown.
TString ProgramFilePath();

// Makes path the working directory; an empty path changes nothing. Returns 1
// on success, else 0.
int ChangeWorkingDirectory(const TString &path);

// A hint that a freshly allocated block of memory will be filled whole: where
// the platform can back it with large pages, which makes the first touch of
// each page and every later access cheaper, it is asked to. Changes nothing
// that can be observed but speed.
void AdviseLargeBlock(void *block, size_t bytes);

// 1 when both paths name one existing file (the same file reached through a
// link counts), else 0. Backslashes separate folders, as when opening.
int SameFile(const TString &a, const TString &b);
