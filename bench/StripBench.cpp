// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

// What the shrink filter costs at factor 2: the strip of an edge-1024 cross
// built alone (AssembleStrip), and the whole conversion of the cross from a
// 24-bit BMP in memory to a level-5 PNG in memory (ConvertCross), for the
// bilinear filter (filter:0), the box (filter:1), each on the stored values
// (linear:0) or in linear light (linear:1). For instance:
//   StripBench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "converter/Convert.h"
#include "converter/Strip.h"
#include "stream/MemoryStream.h"

using namespace cubestrip;

namespace {

constexpr int kEdge = 1024;
constexpr int kFactor = 2;

// Smooth gradients with a little noise, so that the strip compresses like a
// photograph's: blue, green, red of pixel (x, y).
void CrossColour(int x, int y, uint32_t &seed, uint8_t bgr[3])
{
    const int width = 3 * kEdge, height = 4 * kEdge;
    seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
    bgr[0] = uint8_t(x * 255 / width + (seed & 7));
    bgr[1] = uint8_t(y * 255 / height + (seed >> 8 & 7));
    bgr[2] = uint8_t((x + y) * 127 / (width + height) + (seed >> 16 & 7));
}

// The cross as the BMP reader gives it.
PPixmap CrossPixmap()
{
    const PPixmap cross = TPixmap::Create(3 * kEdge, 4 * kEdge, FMT_BGR888, 4);
    uint32_t seed = 2463534242u;
    for (int y = 0; y < cross->height; ++y)
        for (int x = 0; x < cross->width; ++x)
            CrossColour(x, y, seed, cross->PixelPtr(x, y));
    return cross;
}

void Put(std::vector<uint8_t> &out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// The same cross as a bottom-up 24-bit BMP file.
std::vector<uint8_t> CrossBmp(const PPixmap &cross)
{
    const uint32_t rowBytes = (uint32_t(cross->width) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> file = {'B', 'M'};
    Put(file, 54 + rowBytes * uint32_t(cross->height), 4);
    Put(file, 0, 4);
    Put(file, 54, 4);
    Put(file, 40, 4);
    Put(file, uint32_t(cross->width), 4);
    Put(file, uint32_t(cross->height), 4);
    Put(file, 1, 2);
    Put(file, 24, 2);
    for (int i = 0; i < 6; ++i)
        Put(file, 0, 4);
    for (int y = cross->height - 1; y >= 0; --y) {
        const uint8_t *row = cross->PixelPtr(0, y);
        file.insert(file.end(), row, row + size_t(cross->width) * 3);
        file.resize(file.size() + rowBytes - size_t(cross->width) * 3, 0);
    }
    return file;
}

const PPixmap &Cross()
{
    static const PPixmap cross = CrossPixmap();
    return cross;
}

TStripStyle StyleOf(const benchmark::State &state)
{
    return {TCrossLayout::Vertical, state.range(0) ? TShrinkFilter::Box : TShrinkFilter::Bilinear,
            state.range(1) != 0};
}

void BM_AssembleStrip(benchmark::State &state)
{
    const PPixmap &cross = Cross();
    const TStripStyle style = StyleOf(state);
    for (auto _ : state) {
        PPixmap strip = AssembleStrip(cross, kEdge, kFactor, style);
        benchmark::DoNotOptimize(strip->pixels);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(6) * kEdge * kEdge * 3);
}
BENCHMARK(BM_AssembleStrip)
    ->ArgNames({"filter", "linear"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_ConvertCross(benchmark::State &state)
{
    const std::vector<uint8_t> bmp = CrossBmp(Cross());
    TConvertOptions options;
    options.factor = kFactor;
    options.filter = StyleOf(state).filter;
    options.linear = StyleOf(state).linear;
    for (auto _ : state) {
        auto target = TMemoryStream::Create();
        const TResult<TConvertInfo> made =
            ConvertCross(PStream(TMemoryView::Create(bmp.data(), bmp.size())), PStream(target), options);
        if (!made) {
            state.SkipWithError("the conversion failed");
            break;
        }
        benchmark::DoNotOptimize(target->Bytes().data());
    }
}
BENCHMARK(BM_ConvertCross)
    ->ArgNames({"filter", "linear"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
