// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

// Any bytes through the whole conversion: the header probe, the reader
// chain, the strip of a 3:4 image, and the PNG writer. The last input byte
// picks the shrink factor in its low seven bits and, in its top bit, whether
// the bytes are read from memory or from a file through the program's own
// file stream. The probe must tell the size of every image that loads; a
// refusal reason must name a format whose start the bytes have. The strip is
// written to memory and must read back pixel for pixel.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "codecs/PngReader.h"
#include "codecs/PngWriter.h"
#include "codecs/ReaderLimits.h"
#include "converter/Strip.h"
#include "fuzz/FuzzSupport.h"

#ifdef CS_LIBFUZZER
#include "fuzz/PngCrcMutator.h"
#endif

using namespace cubestrip;

namespace {

constexpr int kFactors[] = {1, 2, 4, 8, 16, 32};

// One file per process, rewritten for every input and removed at exit.
class TScratchFile {
  public:
    TScratchFile()
    {
        // A name nobody else has, created exclusively ("x"), on any platform.
        std::random_device random;
        for (int attempt = 0; attempt < 100 && _path.empty(); ++attempt) {
            const std::string name = "cubestrip-fuzz-" + std::to_string(random()) + std::to_string(random());
            const std::string path = (std::filesystem::temp_directory_path() / name).string();
            if (FILE *file = std::fopen(path.c_str(), "wbx")) {
                std::fclose(file);
                _path = path;
            }
        }
        FuzzCheck(!_path.empty());
    }
    ~TScratchFile() { std::remove(_path.c_str()); }
    TScratchFile(const TScratchFile &) = delete;
    TScratchFile &operator=(const TScratchFile &) = delete;

    const std::string &Fill(const uint8_t *data, size_t size)
    {
        std::ofstream file(_path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
        file.close();
        FuzzCheck(!file.fail());
        return _path;
    }

  private:
    std::string _path;
};

PPixmap Load(const uint8_t *data, size_t size, bool fromFile)
{
    if (!fromFile)
        return LoadPixmap(TSource(FuzzStream(data, size)));
    static TScratchFile file;
    return LoadPixmap(TSource(file.Fill(data, size)));
}

bool StartsWith(const std::string &text, const char *prefix) { return text.rfind(prefix, 0) == 0; }

// A reader records a reason only for data that begins the way its format does.
void CheckRefusal(const uint8_t *data, size_t size)
{
    const std::string reason = Utf8FromString(LastReaderRefusal());
    if (reason.empty())
        return;
    static const uint8_t kPngSignature[] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (StartsWith(reason, "PNG "))
        FuzzCheck(size >= 8 && std::memcmp(data, kPngSignature, 8) == 0);
    else if (StartsWith(reason, "BMP "))
        FuzzCheck(size >= 18 && data[0] == 'B' && data[1] == 'M');
    else if (StartsWith(reason, "JPEG ") || StartsWith(reason, "CMYK JPEG "))
        FuzzCheck(size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF);
    else if (StartsWith(reason, "TGA "))
        FuzzCheck(size >= 18 && data[1] <= 1); // no colour-map type beyond 1
    else
        FuzzCheck(false);
}

bool SameStrip(const TPixmap &strip, const TPixmap &back)
{
    if (back.format != FMT_RGBA8888 || back.width != strip.width || back.height != strip.height)
        return false;
    const size_t rowBytes = static_cast<size_t>(strip.width) * 4;
    for (int y = 0; y < strip.height; ++y)
        if (std::memcmp(strip.PixelPtr(0, y), back.PixelPtr(0, y), rowBytes) != 0)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int probedWidth = -1, probedHeight = -1;
    const int probed = ProbePixmapSize(TSource(FuzzStream(data, size)), &probedWidth, &probedHeight);

    if (probed == 1 && IsJpegTooLargeToFuzz(data, size, probedWidth, probedHeight))
        return 0;

    const uint8_t last = size > 0 ? data[size - 1] : 0;
    PPixmap image = Load(data, size, (last & 0x80) != 0);
    if (!image) {
        CheckRefusal(data, size);
        return 0;
    }
    CheckDecoded(image);
    FuzzCheck(LastLoadRefusal().empty());
    FuzzCheck(probed == 1 && probedWidth == image->width && probedHeight == image->height);
    const int edge = image->width / 3;
    if (edge == 0 || edge != image->height / 4)
        return 0;

    const int factor = kFactors[(last & 0x7F) % 6];
    PPixmap strip = AssembleStrip(image, edge, factor);
    image.reset();
    FuzzCheck(strip->format == FMT_RGBA8888 && strip->width == int64_t(edge) * 6 / factor &&
              strip->height == edge / factor);

    auto out = TMemoryStream::Create();
    if (!SavePixmapPNG(strip, TSource(out), 5)) {
        // Only a strip PNG cannot describe may fail.
        FuzzCheck(strip->width == 0 || strip->height == 0 || strip->width > PNG_MAX_SIDE);
        return 0;
    }
    out->Seek(0);
    PPixmap back = LoadPixmapPNG(TSource(out));
    FuzzCheck(back && SameStrip(*strip, *back));
    return 0;
}
