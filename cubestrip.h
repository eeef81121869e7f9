// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

// The whole library in one include: #include <cubestrip/cubestrip.h>.
// docs/library.md tells how to use it.

#pragma once

#include "runtime/Api.h"
#include "runtime/Object.h"
#include "runtime/Path.h"
#include "runtime/Platform.h"
#include "runtime/Progress.h"
#include "runtime/Result.h"
#include "runtime/Strings.h"

#include "stream/MemoryStream.h"
#include "stream/OpenStream.h"
#include "stream/ReplacementStream.h"
#include "stream/Stream.h"
#include "stream/StreamExceptions.h"

#include "pixmap/PixelFormat.h"
#include "pixmap/Pixmap.h"
#include "pixmap/PixmapOps.h"

#include "codecs/BmpReader.h"
#include "codecs/ImageReader.h"
#include "codecs/JpegReader.h"
#include "codecs/PixmapLoader.h"
#include "codecs/PngReader.h"
#include "codecs/PngWriter.h"
#include "codecs/TgaReader.h"

#include "converter/Convert.h"
#include "converter/Strip.h"
#include "converter/StripSave.h"
