# SPDX-FileCopyrightText: 2026 The cubestrip authors
# SPDX-License-Identifier: MIT

# Cross-builds for 64-bit Windows with Debian's mingw-w64 (posix threads) and
# runs what the build runs (test discovery, ctest) under wine.
#
# CS_WINDOWS_DEPS names a folder holding the cross-built zlib, libpng,
# libjpeg-turbo and GoogleTest (include/, lib/); scripts/build-windows.sh
# prepares it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CS_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CS_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CS_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${CS_MINGW_TRIPLE}-windres)

# try_compile projects read this file again; they need the folder too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CS_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/${CS_MINGW_TRIPLE})
if(CS_WINDOWS_DEPS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${CS_WINDOWS_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe: the C and C++ runtimes, winpthreads, zlib,
# libpng and libjpeg-turbo all linked in, so it needs only the DLLs every
# Windows has.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# wine, with a retry when it fails to start a program at all.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
