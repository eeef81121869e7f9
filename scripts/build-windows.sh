#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The cubestrip authors
# SPDX-License-Identifier: MIT
# Cross-builds cubestrip for 64-bit Windows into build-windows/: one
# statically linked cubestrip.exe that needs only the DLLs every Windows has.
#
#   scripts/build-windows.sh          builds build-windows/cubestrip.exe
#   scripts/build-windows.sh --test   also builds the tests and runs them
#                                     under wine (the image corpus tests
#                                     too when CUBESTRIP_CORPUS_DIR names it),
#                                     and builds examples/ against the
#                                     installed library
#
# Installs what it needs (as root). The first run cross-builds zlib, libpng,
# libjpeg-turbo and GoogleTest into build-windows/deps/: zlib, libpng and
# libjpeg-turbo (static, with its SIMD code, which nasm assembles) from
# Debian's source packages of the releases the Linux build links, zlib with the flags
# Debian builds it with, so that both programs compress alike (the sources
# are fetched through a private apt setup that borrows the machine's mirrors
# and leaves its apt state alone), and GoogleTest from the sources that
# libgtest-dev ships.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${CUBESTRIP_WINDOWS_BUILD_DIR:-$ROOT/build-windows}
DEPS=$BUILD/deps
PREFIX=$DEPS/prefix
TOOLCHAIN=$ROOT/cmake/mingw-w64.cmake
ZLIB_LIBRARY=$PREFIX/lib/libz.a
JOBS=$(nproc 2>/dev/null || echo 2)

TEST=0
case "${1:-}" in
    "") ;;
    --test) TEST=1 ;;
    *) echo "usage: $0 [--test]" >&2; exit 2 ;;
esac

source "$ROOT/scripts/packages.sh"
ensure_packages cmake make dpkg-dev libgtest-dev g++-mingw-w64-x86-64-posix nasm wine wine64

cross_cmake() {
    cmake -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
}

# deb-src twins of the machine's own apt sources, in a private apt setup.
private_apt() {
    local apt=$DEPS/apt
    mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
    : >"$apt/sources.list"
    if [ -f /etc/apt/sources.list ]; then
        sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' /etc/apt/sources.list >"$apt/sources.list"
    fi
    rm -f "$apt/sources.list.d/"*
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        sed 's/^Types:.*/Types: deb-src/' "$file" >"$apt/sources.list.d/$(basename "$file")"
    done
    APT_OPTIONS=(-o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts="$apt/sources.list.d"
                 -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache" -q)
    # apt's download user cannot reach a build tree that only root may read.
    [ "$(id -u)" -eq 0 ] && APT_OPTIONS+=(-o APT::Sandbox::User=root)
    apt-get "${APT_OPTIONS[@]}" update >/dev/null
}

# fetch_source PACKAGE DEV: Debian's source package PACKAGE, of the release
# the Linux build links through DEV, where the mirror still has it; a mirror
# may list a version it does not serve, so each candidate is tried in turn.
# Sets SOURCE to the unpacked tree.
fetch_source() {
    local package=$1 dev=$2 src=$DEPS/src/$1
    rm -rf "$src"
    mkdir -p "$src"
    private_apt
    local installed upstream candidates=() version
    installed=$(dpkg-query -W -f='${source:Version}' "$dev" 2>/dev/null || true)
    upstream=${installed%-*}
    [ -n "$installed" ] && candidates+=("$installed")
    while read -r version; do
        [ -z "$upstream" ] || [ "${version%-*}" = "$upstream" ] && candidates+=("$version")
    done < <(apt-cache "${APT_OPTIONS[@]}" showsrc "$package" | sed -n 's/^Version: //p' | sort -Vr)
    for version in "${candidates[@]}"; do
        if (cd "$src" && apt-get "${APT_OPTIONS[@]}" source "$package=$version" >/dev/null 2>&1); then
            echo "$package source $version"
            SOURCE=$(find "$src" -mindepth 1 -maxdepth 1 -type d | head -n 1)
            return 0
        fi
        rm -rf "${src:?}"/*
    done
    echo "No $package source package could be fetched" >&2
    exit 1
}

# The static library only: Debian's source leaves out the resource file that
# zlib's build wants for the DLL.
prepare_zlib() {
    [ -f "$ZLIB_LIBRARY" ] && return 0
    echo "Cross-building zlib into $PREFIX"
    fetch_source zlib zlib1g-dev
    rm -rf "$DEPS/zlib-build"
    # Debian's debian/rules for amd64: -O3 (the release build's), -D_REENTRANT
    # and -DUNALIGNED_OK. zlib asks for a CMake older than CMake supports.
    cross_cmake -S "$SOURCE" -B "$DEPS/zlib-build" -Wno-deprecated \
        -DCMAKE_C_FLAGS="-Wall -D_REENTRANT -DUNALIGNED_OK"
    cmake --build "$DEPS/zlib-build" -j "$JOBS" --target zlibstatic >/dev/null
    mkdir -p "$PREFIX/include" "$PREFIX/lib"
    cp "$SOURCE/zlib.h" "$DEPS/zlib-build/zconf.h" "$PREFIX/include/"
    cp "$DEPS/zlib-build/libzlibstatic.a" "$ZLIB_LIBRARY"
}

# Built again whenever zlib is newer than it.
prepare_libpng() {
    [ "$PREFIX/lib/libpng16.a" -nt "$ZLIB_LIBRARY" ] && return 0
    echo "Cross-building libpng into $PREFIX"
    fetch_source libpng1.6 libpng-dev
    rm -rf "$DEPS/libpng-build"
    cross_cmake -S "$SOURCE" -B "$DEPS/libpng-build" -DCMAKE_INSTALL_PREFIX="$PREFIX" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DZLIB_LIBRARY="$ZLIB_LIBRARY" -DZLIB_INCLUDE_DIR="$PREFIX/include"
    cmake --build "$DEPS/libpng-build" -j "$JOBS" >/dev/null
    cmake --install "$DEPS/libpng-build" >/dev/null
}

# The static library with the arithmetic codec and the SIMD code, as Debian
# builds it; no TurboJPEG API, no tools.
prepare_libjpeg() {
    [ -f "$PREFIX/lib/libjpeg.a" ] && return 0
    echo "Cross-building libjpeg-turbo into $PREFIX"
    fetch_source libjpeg-turbo libjpeg62-turbo-dev
    rm -rf "$DEPS/libjpeg-build"
    cross_cmake -S "$SOURCE" -B "$DEPS/libjpeg-build" -DCMAKE_INSTALL_PREFIX="$PREFIX" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON -DREQUIRE_SIMD=ON \
        -DWITH_ARITH_ENC=ON -DWITH_ARITH_DEC=ON -DCMAKE_ASM_NASM_COMPILER=nasm
    cmake --build "$DEPS/libjpeg-build" -j "$JOBS" >/dev/null
    cmake --install "$DEPS/libjpeg-build" >/dev/null
}

prepare_gtest() {
    [ -f "$PREFIX/lib/libgtest.a" ] && return 0
    echo "Cross-building GoogleTest into $PREFIX"
    rm -rf "$DEPS/gtest-build"
    cross_cmake -S /usr/src/googletest -B "$DEPS/gtest-build" -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_GMOCK=OFF
    cmake --build "$DEPS/gtest-build" -j "$JOBS" >/dev/null
    cmake --install "$DEPS/gtest-build" >/dev/null
}

mkdir -p "$DEPS"
prepare_zlib
prepare_libpng
prepare_libjpeg
[ "$TEST" -eq 1 ] && prepare_gtest

cross_cmake -S "$ROOT" -B "$BUILD" -DCS_WINDOWS_DEPS="$PREFIX" \
    -DZLIB_LIBRARY="$ZLIB_LIBRARY" -DZLIB_INCLUDE_DIR="$PREFIX/include" \
    -DCUBESTRIP_CORPUS_DIR="${CUBESTRIP_CORPUS_DIR:-}" \
    -DCUBESTRIP_TESTS=$([ "$TEST" -eq 1 ] && echo ON || echo OFF)

# wine keeps its own Windows in the build tree, quiet and without the
# installers for .NET and the browser engine it would otherwise offer.
export WINEPREFIX=$BUILD/wine
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
if [ "$TEST" -eq 1 ]; then
    # The server and wine's own services must run before the build starts
    # anything under wine (test discovery, ctest): started from there, they
    # would keep the output pipe open and the run would never end.
    mkdir -p "$WINEPREFIX"
    wineserver -p || true # already running for this prefix
    trap 'wineserver -k 2>/dev/null || true' EXIT
    wine cmd /c exit >/dev/null 2>&1 || true
    # Drive D: and the share \\cubestrip\share, for the tests of Windows
    # names; both are folders of the build tree.
    mkdir -p "$BUILD/drive-d" "$BUILD/share" "$WINEPREFIX/dosdevices/unc/cubestrip"
    ln -sfn "$BUILD/drive-d" "$WINEPREFIX/dosdevices/d:"
    ln -sfn "$BUILD/share" "$WINEPREFIX/dosdevices/unc/cubestrip/share"
fi
cmake --build "$BUILD" -j "$JOBS"
echo "Built $BUILD/cubestrip.exe"

if [ "$TEST" -eq 1 ]; then
    # The library as a Windows developer installs it, and examples/ built
    # against that install; the Linux suite runs it under wine.
    rm -rf "$BUILD/library"
    cmake --install "$BUILD" --component development --prefix "$BUILD/library" >/dev/null
    cross_cmake -S "$ROOT/examples" -B "$BUILD/examples" -DCS_WINDOWS_DEPS="$PREFIX;$BUILD/library" \
        -DZLIB_LIBRARY="$ZLIB_LIBRARY" -DZLIB_INCLUDE_DIR="$PREFIX/include"
    cmake --build "$BUILD/examples" -j "$JOBS"
    echo "Built $BUILD/examples/make_strip.exe"

    # The library as a DLL, and the example built on it: both take the C++
    # run-time as DLLs too, so that one copy of it serves both sides.
    DLL=$BUILD/dll
    cross_cmake -S "$ROOT" -B "$DLL" -DBUILD_SHARED_LIBS=ON -DCUBESTRIP_TESTS=OFF -DCS_WINDOWS_DEPS="$PREFIX" \
        -DZLIB_LIBRARY="$ZLIB_LIBRARY" -DZLIB_INCLUDE_DIR="$PREFIX/include"
    cmake --build "$DLL" -j "$JOBS"
    rm -rf "$BUILD/dll-library"
    for component in development program; do
        cmake --install "$DLL" --component "$component" --prefix "$BUILD/dll-library" >/dev/null
    done
    cross_cmake -S "$ROOT/examples" -B "$BUILD/dll-examples" -DCS_WINDOWS_DEPS="$PREFIX;$BUILD/dll-library" \
        -DZLIB_LIBRARY="$ZLIB_LIBRARY" -DZLIB_INCLUDE_DIR="$PREFIX/include" -DCMAKE_EXE_LINKER_FLAGS=
    cmake --build "$BUILD/dll-examples" -j "$JOBS"
    cp "$BUILD/dll-library/bin/libcubestrip.dll" "$BUILD/dll-examples/"
    for runtime in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
        cp "$(x86_64-w64-mingw32-g++-posix -print-file-name="$runtime")" "$BUILD/dll-examples/"
    done
    echo "Built $BUILD/dll-examples/make_strip.exe on $BUILD/dll-examples/libcubestrip.dll"
fi

if [ "$TEST" -eq 1 ]; then
    # A test that fails runs once more: wine's own loader now and then stops a
    # program that has passed with an assertion as it exits ("Inconsistency
    # detected by ld.so: dl-fini.c"). A test that really fails fails twice.
    ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" -LE large --repeat until-pass:2
fi
