// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "runtime/Platform.h"

#include <io.h>
#include <windows.h>

namespace cubestrip {

int IsTerminal(FILE *stream)
{
    if (!stream)
        return 0;
    const int fd = _fileno(stream);
    // _isatty also holds for other character devices such as NUL; only a
    // console answers GetConsoleMode.
    if (fd < 0 || !_isatty(fd))
        return 0;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? 1 : 0;
}

} // namespace cubestrip
