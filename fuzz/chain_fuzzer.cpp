// Any bytes through the whole conversion: the reader chain, the strip of a
// 3:4 image, and the PNG writer. The last input byte picks the shrink factor
// in its low seven bits and, in its top bit, whether the bytes are read from
// memory or from a file through the program's own file stream. The strip is
// written to memory and must read back pixel for pixel.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "codecs/PngReader.h"
#include "codecs/PngWriter.h"
#include "converter/CommandLine.h"
#include "converter/Strip.h"
#include "fuzz/FuzzSupport.h"

#ifdef CS_LIBFUZZER
#include "fuzz/PngCrcMutator.h"
#endif

namespace {

constexpr int kFactors[] = {1, 2, 4, 8, 16, 32};
constexpr int kMaxPNGSide = 1000000;

// One file per process, rewritten for every input and removed at exit.
class TScratchFile {
public:
    TScratchFile()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "cubestrip-fuzz-XXXXXX").string();
        const int fd = mkstemp(pattern.data());
        FuzzCheck(fd != -1);
        close(fd);
        _path = pattern;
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
    static const bool started = (StartConverterUnits(), true);
    (void)started;

    const uint8_t last = size > 0 ? data[size - 1] : 0;
    PPixmap image = Load(data, size, (last & 0x80) != 0);
    if (!image)
        return 0;
    CheckDecoded(image);
    const int edge = image->width / 3;
    if (edge != image->height / 4)
        return 0;

    const int factor = kFactors[(last & 0x7F) % 6];
    PPixmap strip = AssembleStrip(image, edge, factor);
    image.reset();
    FuzzCheck(strip->format == FMT_RGBA8888 && strip->width == int64_t(edge) * 6 / factor &&
              strip->height == edge / factor);

    auto out = TMemoryStream::Create();
    if (!SavePixmapPNG(strip, TSource(out), 5)) {
        // Only a strip PNG cannot describe may fail.
        FuzzCheck(strip->width == 0 || strip->height == 0 || strip->width > kMaxPNGSide);
        return 0;
    }
    out->Seek(0);
    PPixmap back = LoadPixmapPNG(TSource(out));
    FuzzCheck(back && SameStrip(*strip, *back));
    return 0;
}
