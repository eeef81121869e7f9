#pragma once

#include <vector>

#include "converter/Console.h"
#include "runtime/Strings.h"

// Reads an integer the way the factor argument is read: leading white space,
// one optional sign, "$" for hexadecimal or "%" for binary, digits up to the
// first non-digit; 32-bit wrap-around, no errors.
int ReadFactor(const TString &text);

// Exit statuses of a run that ends by the program's own decision.
enum : int { EXIT_OK = 0, EXIT_FAILED = 1 };

// The whole run after start-up; args[0] is the program, args[1] the input
// path, args[2] the shrink factor. Returns the exit status. The console gets
// the lines scripts read; errors gets the lines for people (why a load or a
// save failed, the progress line) and must be best-effort. Without errors,
// they go to standard error.
int RunConverter(const std::vector<TString> &args, TConsoleWriter &console);
int RunConverter(const std::vector<TString> &args, TConsoleWriter &console, TConsoleWriter &errors);

// Start-up: moves to the program's own folder, remembering the one it was
// started from for the hint after a failed load.
void EnterProgramFolder();
// Start-up: the readers join the loader chain (BMP, TGA, PNG).
void StartConverterUnits();
