#include "runtime/Platform.h"

#include <unistd.h>

int IsTerminal(FILE *stream) { return stream && isatty(fileno(stream)) ? 1 : 0; }
