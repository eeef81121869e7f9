// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

// What the large-block advice (SetLargeBlockAdvice) costs and gains: a cross
// read from a 24-bit BMP file, and the whole conversion to a level-5 strip,
// with the advice off (the library's default, advice:0) and on (the
// program's, advice:1). Time is wall-clock; CPU is the whole process's, so
// the work the page thread takes over shows in it. Every block the cross
// needs is above glibc's largest mmap threshold, so each round gets fresh
// pages, as a run of the program does. For instance:
//   LargeBlockBench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "codecs/PixmapLoader.h"
#include "converter/StripSave.h"
#include "runtime/Platform.h"

using namespace cubestrip;

namespace fs = std::filesystem;

namespace {

void PutLittleEndian(std::vector<uint8_t> &out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// A 3 x 4 cross of edge x edge cells as a 24-bit BMP: smooth gradients with
// a little noise, so that the strip compresses like a photograph's.
void WriteCross(const fs::path &path, int edge)
{
    const int width = 3 * edge, height = 4 * edge;
    const uint32_t rowBytes = (uint32_t(width) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> header;
    header.push_back('B');
    header.push_back('M');
    PutLittleEndian(header, 54 + rowBytes * uint32_t(height), 4);
    PutLittleEndian(header, 0, 4);
    PutLittleEndian(header, 54, 4);
    PutLittleEndian(header, 40, 4);
    PutLittleEndian(header, uint32_t(width), 4);
    PutLittleEndian(header, uint32_t(height), 4);
    PutLittleEndian(header, 1, 2);
    PutLittleEndian(header, 24, 2);
    for (int i = 0; i < 6; ++i)
        PutLittleEndian(header, 0, 4);
    std::FILE *file = std::fopen(path.string().c_str(), "wb");
    if (!file)
        return;
    std::fwrite(header.data(), 1, header.size(), file);
    std::vector<uint8_t> row(rowBytes, 0);
    uint32_t seed = 2463534242u;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
            row[size_t(x) * 3 + 0] = uint8_t(x * 255 / width + (seed & 7));
            row[size_t(x) * 3 + 1] = uint8_t(y * 255 / height + (seed >> 8 & 7));
            row[size_t(x) * 3 + 2] = uint8_t((x + y) * 127 / (width + height) + (seed >> 16 & 7));
        }
        std::fwrite(row.data(), 1, row.size(), file);
    }
    std::fclose(file);
}

// The cross files, written once per edge and removed when the run ends.
class TCrosses {
  public:
    ~TCrosses()
    {
        std::error_code ignored;
        for (const auto &[edge, path] : _paths)
            fs::remove(path, ignored);
        fs::remove(Strip(), ignored);
    }

    std::string Cross(int edge)
    {
        auto found = _paths.find(edge);
        if (found == _paths.end()) {
            const fs::path path =
                fs::temp_directory_path() / ("cubestrip-bench-cross-" + std::to_string(edge) + ".bmp");
            WriteCross(path, edge);
            found = _paths.emplace(edge, path).first;
        }
        return found->second.string();
    }

    static std::string Strip() { return (fs::temp_directory_path() / "cubestrip-bench-strip.png").string(); }

  private:
    std::map<int, fs::path> _paths;
};

TCrosses crosses;

// The advice as the benchmark asks, and off again after, as the library has it.
struct TAdvice {
    explicit TAdvice(bool on) { SetLargeBlockAdvice(on); }
    ~TAdvice() { SetLargeBlockAdvice(false); }
};

void BM_LoadCross(benchmark::State &state)
{
    const int edge = int(state.range(0));
    const std::string path = crosses.Cross(edge);
    const TAdvice advice(state.range(1) != 0);
    for (auto _ : state) {
        PPixmap cross = LoadPixmap(TSource(path));
        if (!cross) {
            state.SkipWithError("the cross did not load");
            break;
        }
        benchmark::DoNotOptimize(cross->pixels);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(12) * edge * edge * 3);
}
BENCHMARK(BM_LoadCross)
    ->ArgNames({"edge", "advice"})
    ->ArgsProduct({{1024, 2048}, {0, 1}})
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// The program's whole job at factor 1: load, then the strip built in bands
// and saved.
void BM_ConvertCross(benchmark::State &state)
{
    const int edge = int(state.range(0));
    const std::string path = crosses.Cross(edge);
    const TAdvice advice(state.range(1) != 0);
    for (auto _ : state) {
        PPixmap cross = LoadPixmap(TSource(path));
        if (!cross || !SaveStripPNG(cross, edge, 1, TSource(TCrosses::Strip()), 5)) {
            state.SkipWithError("the conversion failed");
            break;
        }
    }
}
BENCHMARK(BM_ConvertCross)
    ->ArgNames({"edge", "advice"})
    ->ArgsProduct({{1024}, {0, 1}})
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
