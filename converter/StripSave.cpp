// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "converter/StripSave.h"
#include "codecs/LastFailures.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "codecs/PngWriter.h"
#include "converter/Strip.h"

namespace cubestrip {

namespace {

// Bands alive at once: one being encoded, the next ready, one being built.
constexpr int kRingBands = 3;
// A band of about this many bytes stays in the second-level cache between
// being built and being encoded; a band is at least kMinBandRows rows, so
// that a turned face reads whole cache lines of each cross row.
constexpr int64_t kBandBytes = int64_t(1) << 20;
constexpr int kMinBandRows = 16;

int BandRowsFor(int width, int height)
{
    const int64_t rows = kBandBytes / (int64_t(std::max(width, 1)) * 4);
    return static_cast<int>(std::clamp<int64_t>(rows, kMinBandRows, std::max(height, 1)));
}

// Builds the strip's bands on a thread of its own into a ring of kRingBands,
// handing them out in order. The bands depend only on their index, never on
// timing. Whatever way the save ends, the destructor stops the thread and
// waits for it.
class TBandRing {
  public:
    TBandRing(const PPixmap &image, int edge, int factor, const TStripStyle &style, int bandRows)
        : _builder(image, edge, factor, style)
    {
        const int height = _builder.Height();
        _rows =
            bandRows > 0 ? std::min(bandRows, std::max(height, 1)) : BandRowsFor(_builder.Width(), height);
        _bands = height > 0 ? (height + _rows - 1) / _rows : 0;
        // Made here, so that running out of memory is raised on this thread.
        for (int k = 0; k < std::min(kRingBands, _bands); ++k)
            _slots[k] = TPixmap::Create(_builder.Width(), _rows, FMT_RGBA8888, 4);
    }
    ~TBandRing()
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _stop = true;
        }
        _changed.notify_all();
        if (_worker.joinable())
            _worker.join();
    }
    TBandRing(const TBandRing &) = delete;
    TBandRing &operator=(const TBandRing &) = delete;

    int Width() const { return _builder.Width(); }
    int Height() const { return _builder.Height(); }

    // The band that starts at row y; the bands before it are done with.
    // Raises what the building raised.
    PPixmap Band(int y)
    {
        const int k = y / _rows;
        // Started by the first band asked for: a save refused before its
        // rows builds nothing.
        if (!_worker.joinable() && !_alone) {
            try {
                _worker = std::thread([this] { Work(); });
            } catch (const std::system_error &) {
                // No thread to be had (a process limit, no memory for its
                // stack): the same bands, built here as they are asked for.
                _alone = true;
            }
        }
        if (_alone) {
            const int y0 = k * _rows;
            _builder.BuildRows(y0, std::min(y0 + _rows, Height()), _slots[k % kRingBands]);
            return _slots[k % kRingBands];
        }
        std::unique_lock<std::mutex> lock(_mutex);
        _released = k;
        _changed.notify_all();
        _changed.wait(lock, [&] { return _built > k || _failure; });
        if (_built <= k)
            std::rethrow_exception(_failure);
        return _slots[k % kRingBands];
    }

  private:
    void Work()
    {
        try {
            for (int k = 0; k < _bands; ++k) {
                {
                    std::unique_lock<std::mutex> lock(_mutex);
                    _changed.wait(lock, [&] { return _stop || k - _released < kRingBands; });
                    if (_stop)
                        return;
                }
                const int y0 = k * _rows;
                _builder.BuildRows(y0, std::min(y0 + _rows, Height()), _slots[k % kRingBands]);
                {
                    std::lock_guard<std::mutex> lock(_mutex);
                    _built = k + 1;
                }
                _changed.notify_all();
            }
        } catch (...) {
            {
                std::lock_guard<std::mutex> lock(_mutex);
                _failure = std::current_exception();
            }
            _changed.notify_all();
        }
    }

    TStripBuilder _builder; // the worker's alone once it runs
    int _rows = 1;
    int _bands = 0;
    PPixmap _slots[kRingBands];

    std::mutex _mutex;
    std::condition_variable _changed;
    int _built = 0;    // bands [0, _built) are ready
    int _released = 0; // bands [0, _released) are encoded; their slots are free
    bool _stop = false;
    bool _alone = false; // no builder thread: bands are built in Band()
    std::exception_ptr _failure;
    std::thread _worker;
};

} // namespace

int SaveStripPNG(const PPixmap &image, int edge, int factor, const TSource &target, int compression,
                 int bandRows)
{
    return SaveStripPNG(image, edge, factor, TStripStyle{}, target, compression, bandRows);
}

int SaveStripPNG(const PPixmap &image, int edge, int factor, const TStripStyle &style, const TSource &target,
                 int compression, int bandRows)
{
    // Refused before the target is touched, as SavePixmapPNG refuses.
    if (const TStatus accepted = CheckStripArguments(image, edge, factor, style); !accepted) {
        RecordSaveFailure(accepted.Reason());
        return 0;
    }
    TBandRing ring(image, edge, factor, style, bandRows);
    return SaveBandsPNG(
        ring.Width(), ring.Height(), FMT_RGBA8888, [&ring](int y) { return ring.Band(y); }, target,
        compression);
}

} // namespace cubestrip
