// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "program/Usage.h"

#include <png.h>
#include <zlib.h>

namespace cubestrip {

// Builds the program's fixed texts as strings: the usage text, the version line and the licence
// line. Nothing is printed here and no state is kept, so the calls may come in any order; the
// strings carry no line ends, which leaves those to the caller. The usage text describes two forms
// because main runs them differently: the classic form first moves to the program's folder, while
// the option form stays in the current one. That is why programFolder appears in the classic part
// alone.
std::vector<TString> UsageLines(const TString &programFolder)
{
    // An unknown folder arrives as an empty string, so a general phrase stands in for it. With
    // "/opt/strip" the INPUT entry reads "the program's folder, /opt/strip, not in the current
    // one:".
    const TString folder = programFolder.empty() ? TString(u"the program's folder") : programFolder;
    // Factors, defaults and exit statuses are spelt out by hand, so a change in the parsing or in
    // EXIT_OK and EXIT_FAILED must be repeated here. An empty element is a blank line.
    return {
        u"Usage: cubestrip [INPUT [FACTOR]]",
        u"       cubestrip [OPTIONS] [--] INPUT...",
        u"       cubestrip --help | -h | --version",
        u"Turns a cube-map cross (a BMP, TGA, PNG or JPEG image of 3 x 4 square cells)",
        u"into one horizontal strip of its six faces, an 8-bit RGBA PNG.",
        u"",
        u"The classic form, when the first argument does not start with -:",
        u"  INPUT   the cross; default Atmosphere.bmp. A relative name is looked up in",
        u"          the program's folder, " + folder + u", not in the current one:",
        u"          give the full path of a file elsewhere.",
        u"  FACTOR  shrinks every face: 1, 2, 4, 8, 16 or 32; default 1.",
        u"The strip goes beside the input, named after it with _strip.png in place of",
        u"its extension (sky.bmp gives sky_strip.png).",
        u"Exit status 0 when the strip was written, 1 when the run failed; the reason",
        u"follows on standard error as \"cubestrip: NAME: REASON\". Warnings go there",
        u"too, as \"cubestrip: NAME: warning: ...\", when a run succeeded but may not have",
        u"done what was meant.",
        u"",
        u"The option form, when the first argument starts with - (names resolve against",
        u"the current folder; each strip goes beside its input unless -o says otherwise):",
        u"  -o, --output PATH  a file (one INPUT), a folder (a name ending in / or an",
        u"                     existing folder: each strip goes there as STEM_strip.png),",
        u"                     or - (standard output; one INPUT)",
        u"  -f, --factor N     1, 2, 4, 8, 16 or 32 (default 1)",
        u"  -l, --layout L     auto (default), vertical (3 x 4) or horizontal (4 x 3)",
        u"      --filter F     bilinear (default) or box (the mean of each block)",
        u"      --linear       shrink in linear light (the sRGB curve)",
        u"  -j, --jobs N       files converted at once (default: one per processor)",
        u"  -n, --dry-run      say what would be written; write nothing",
        u"  -q, --quiet        nothing on standard error but failures",
        u"      --json         one JSON object a line on standard output for each INPUT",
        u"Exit status 0 when every strip was written (or planned), 1 when one or more",
        u"inputs failed (the others are still converted), 2 for a usage error.",
    };
}

// Asks the libraries through their functions, since the header macros would give the versions
// compiled against. libpng ignores the pointer argument, so null will do.
TString VersionLine()
{
    // CUBESTRIP_VERSION comes from the project's version in the build.
    return u"cubestrip " + StringFromBytes(CUBESTRIP_VERSION) + u" (libpng " +
           StringFromBytes(png_get_libpng_ver(nullptr)) + u", zlib " + StringFromBytes(zlibVersion()) + u")";
}

TString LicenceLine()
{
    return u"Copyright " + StringFromBytes(CUBESTRIP_COPYRIGHT) + u"; free software under the MIT licence.";
}

} // namespace cubestrip
