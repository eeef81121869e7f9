// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "runtime/Platform.h"
#include "runtime/LargeBlocks.h"
#include "runtime/posix/SystemName.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace cubestrip {

TString ProgramFilePath()
{
    std::vector<char> buffer(4096);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return TString();
        if (static_cast<size_t>(n) < buffer.size())
            return StringFromBytes(std::string_view(buffer.data(), static_cast<size_t>(n)));
        buffer.resize(buffer.size() * 2);
    }
}

namespace {

// The kernel zeroes each new page on its first touch, and for a cross read
// from a file that costs about as much as the reading does. A thread of the
// block's own makes its pages present, so that the zeroing runs beside the
// work that fills the block. It only asks the kernel for pages: the block's
// bytes are never touched, so it cannot race with the block's writers.
class TPagePopulator {
  public:
    TPagePopulator(uintptr_t begin, uintptr_t end) : _thread([this, begin, end] { Populate(begin, end); }) {}
    ~TPagePopulator()
    {
        _stop.store(true, std::memory_order_relaxed);
        _thread.join();
    }
    TPagePopulator(const TPagePopulator &) = delete;
    TPagePopulator &operator=(const TPagePopulator &) = delete;

  private:
    void Populate(uintptr_t begin, uintptr_t end)
    {
#ifdef MADV_POPULATE_WRITE
        // A huge page at a time, so that a free stops it soon.
        constexpr uintptr_t kStep = uintptr_t(2) << 20;
        for (uintptr_t at = begin; at < end && !_stop.load(std::memory_order_relaxed); at += kStep) {
            // An older kernel, or memory running short: the writers' own
            // touches will fault the pages in, as they always did.
            if (madvise(reinterpret_cast<void *>(at), std::min(kStep, end - at), MADV_POPULATE_WRITE) != 0)
                return;
        }
#else
        (void)begin;
        (void)end;
#endif
    }

    std::atomic<bool> _stop{false}; // before _thread: set before it runs
    std::thread _thread;
};

// The populators of the blocks still allocated, by block. Never destroyed:
// a block may be freed while the process exits.
struct TPopulators {
    std::mutex mutex;
    std::unordered_map<const void *, std::unique_ptr<TPagePopulator>> byBlock;
};

TPopulators &Populators()
{
    static TPopulators *const populators = new TPopulators();
    return *populators;
}

// Whether AdviseLargeBlock does anything; read by every large allocation.
std::atomic<bool> largeBlockAdvice{false};

} // namespace

void SetLargeBlockAdvice(bool on) { largeBlockAdvice.store(on, std::memory_order_relaxed); }

void AdviseLargeBlock(void *block, size_t bytes)
{
    // Below a few huge pages there is nothing to gain.
    constexpr size_t kWorthIt = size_t(8) << 20;
    if (bytes < kWorthIt || !largeBlockAdvice.load(std::memory_order_relaxed))
        return;
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + page - 1) / page * page;
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) / page * page;
#ifdef MADV_HUGEPAGE
    // Advice only: a kernel without transparent huge pages refuses, and that is fine.
    madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#endif
    try {
        auto populator = std::make_unique<TPagePopulator>(begin, end);
        TPopulators &populators = Populators();
        std::lock_guard<std::mutex> lock(populators.mutex);
        populators.byBlock[block] = std::move(populator);
    } catch (const std::exception &) {
        // No thread to be had: the pages come in as the block is written.
    }
}
void SetBinaryStandardStreams() {}

void *AllocateAligned(size_t bytes, size_t alignment)
{
    const size_t size = bytes > 0 ? bytes : 1;
    // calloc hands out fresh zero pages for large blocks, cheaper than
    // clearing them ourselves; glibc's blocks are 16-byte aligned already.
    void *block = std::calloc(size, 1);
    if (block != nullptr && reinterpret_cast<uintptr_t>(block) % alignment != 0) {
        std::free(block);
        const size_t rounded = (size + alignment - 1) / alignment * alignment;
        if (rounded < size)
            return nullptr;
        block = std::aligned_alloc(alignment, rounded);
        if (block != nullptr)
            std::memset(block, 0, rounded);
    }
    return block;
}

void FreeAligned(void *block)
{
    // A block that is being populated is freed only once its thread stopped.
    std::unique_ptr<TPagePopulator> populator;
    if (block != nullptr) {
        TPopulators &populators = Populators();
        std::lock_guard<std::mutex> lock(populators.mutex);
        if (auto found = populators.byBlock.find(block); found != populators.byBlock.end()) {
            populator = std::move(found->second);
            populators.byBlock.erase(found);
        }
    }
    // Joined outside the lock, so that other frees need not wait for it.
    populator.reset();
    std::free(block);
}

} // namespace cubestrip
