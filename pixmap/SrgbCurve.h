// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#pragma once

// Inside the library only: not installed.

#include <cstdint>

namespace cubestrip {

// The sRGB transfer curve (IEC 61966-2-1) between stored bytes and linear
// light, for shrinking in linear light. The tables are made once, on first
// use, and never change: safe from any thread.
class TSrgbCurve {
  public:
    static const TSrgbCurve &Get();

    // Linear light of a stored byte, in [0, 1]: a double rounded to a
    // multiple of 2^-40, so that sums of up to 2^12 of them are exact and do
    // not depend on their order (a face shrunk before or after its turn gives
    // the same bytes).
    double ToLinear(uint8_t byte) const { return _toLinear[byte]; }
    // The byte whose curve value is nearest to l (0 below, 255 above the
    // range): round(255 * curve^-1(l)), halves up, found among the values of
    // l at which the rounding changes.
    uint8_t FromLinear(double l) const
    {
        if (!(l > 0.0))
            return 0;
        if (l >= 1.0)
            return 255;
        int b = _bucketStart[static_cast<int>(l * kBuckets)];
        while (b < 255 && l >= _threshold[b + 1])
            ++b;
        return static_cast<uint8_t>(b);
    }

  private:
    TSrgbCurve();

    // Buckets narrower than the closest two thresholds, which lie
    // 1 / (255 * 12.92) apart at 0, so the loop above steps at most once.
    static constexpr int kBuckets = 4096;

    double _toLinear[256];
    // _threshold[k]: the least l that rounds to k or more (k = 1..255).
    double _threshold[256];
    // The byte l rounds to at the start of each bucket.
    uint8_t _bucketStart[kBuckets];
};

} // namespace cubestrip
