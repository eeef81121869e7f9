// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "pixmap/PixmapOps.h"

using namespace cubestrip;

namespace {

// A cube face as the converter holds it: RGBA, filled with varied bytes.
PPixmap MakeFace(int side)
{
    const PPixmap face = TPixmap::Create(side, side, FMT_RGBA8888, 4);
    // Xorshift maps zero to zero, so the seed must not be 0; a fixed one gives the same bytes on
    // each run.
    uint32_t seed = 2463534242u;
    for (int i = 0; i < face->capacity; ++i) {
        seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
        face->pixels[i] = uint8_t(seed);
    }
    return face;
}

// Times only the resize, as the face is made before the loop. Both factors divide 2048 exactly: 2
// gives 1024 x 1024, 8 gives 256 x 256.
void BM_ResizeFace(benchmark::State &state)
{
    const int side = 2048, factor = int(state.range(0));
    const PPixmap face = MakeFace(side);
    for (auto _ : state) {
        PPixmap small = ResizePixmap(face, side / factor, side / factor);
        benchmark::DoNotOptimize(small->pixels);
    }
    // Counts the source's bytes, not the result's, so the rates at factors 2 and 8 compare
    // directly.
    state.SetBytesProcessed(state.iterations() * int64_t(face->capacity));
}
BENCHMARK(BM_ResizeFace)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);

// The box shrink of the same face, on the stored values or in linear light.
void BM_ShrinkFaceBox(benchmark::State &state)
{
    const int side = 2048, factor = int(state.range(0));
    const PPixmap face = MakeFace(side);
    for (auto _ : state) {
        PPixmap small = ShrinkPixmapBox(face, factor, state.range(1) != 0);
        benchmark::DoNotOptimize(small->pixels);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(face->capacity));
}
BENCHMARK(BM_ShrinkFaceBox)
    ->ArgNames({"factor", "linear"})
    ->ArgsProduct({{2, 8}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// A scale that is not a whole factor takes the general bilinear path.
void BM_ResizeFaceGeneral(benchmark::State &state)
{
    // 512 to 384 is a ratio of 4/3.
    const PPixmap face = MakeFace(512);
    for (auto _ : state) {
        PPixmap small = ResizePixmap(face, 384, 384);
        benchmark::DoNotOptimize(small->pixels);
    }
    // Items here are output pixels, 384 * 384 = 147456 a round.
    state.SetItemsProcessed(state.iterations() * 384 * 384);
}
BENCHMARK(BM_ResizeFaceGeneral)->Unit(benchmark::kMillisecond);

void BM_ConvertRow(benchmark::State &state)
{
    const int count = 4096;
    const int from = int(state.range(0)), to = int(state.range(1));
    // Four bytes a pixel is the widest format registered below, so both buffers hold 4096 pixels
    // of either side of a pair.
    std::vector<uint8_t> src(size_t(count) * 4), dst(size_t(count) * 4);
    // 31 is odd, so the bytes (7, 38, 69, ...) run through all 256 values before they repeat.
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = uint8_t(i * 31 + 7);
    for (auto _ : state) {
        ConvertPixels(src.data(), from, dst.data(), to, count);
        benchmark::DoNotOptimize(dst.data());
        // The buffer is reused each round; the clobber makes the compiler treat its bytes as read,
        // so the stores can't be dropped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ConvertRow)
    ->ArgNames({"from", "to"})
    ->Args({FMT_BGR888, FMT_RGBA8888})
    ->Args({FMT_RGB888, FMT_RGBA8888})
    ->Args({FMT_BGRA8888, FMT_RGBA8888})
    ->Args({FMT_RGBA8888, FMT_BGRA8888})
    ->Args({FMT_I8, FMT_RGBA8888})
    ->Args({FMT_RGBA8888, FMT_I8})
    ->Args({FMT_BGR888, FMT_RGB888});

} // namespace
