#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The cubestrip authors
# SPDX-License-Identifier: MIT
# Runs a Windows test program under wine: the emulator the Windows build
# gives CMake and ctest. Under load wine now and then fails to start a
# program at all: it ends with an error status having printed nothing, not
# even the first line every test program prints before its tests (seen
# also right after linking, when the build lists a program's tests). Such
# a start is tried again a second later, twice at most; a program that
# printed anything is never run again, so a failing test still fails.
set -u

out=$(mktemp)
trap 'rm -f "$out"' EXIT
for attempt in 1 2 3; do
    wine "$@" >"$out"
    status=$?
    if [ "$status" -eq 0 ] || [ -s "$out" ] || [ "$attempt" -eq 3 ]; then
        cat "$out"
        exit "$status"
    fi
    echo "wine-run: wine started nothing (status $status), trying again" >&2
    sleep 1
done
