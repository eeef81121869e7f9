// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include "pixmap/SrgbCurve.h"

#include <cmath>

namespace cubestrip {

namespace {

// Stored value (0 to 1) to linear light.
double Decode(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

} // namespace

TSrgbCurve::TSrgbCurve()
{
    constexpr double kGrid = 1099511627776.0; // 2^40
    for (int b = 0; b < 256; ++b)
        _toLinear[b] = std::round(Decode(b / 255.0) * kGrid) / kGrid;
    // 255 * curve^-1(l) = k - 0.5 where l = curve((k - 0.5) / 255); none of
    // these points lies near the seam between the curve's two pieces, where
    // the published constants disagree slightly.
    _threshold[0] = 0.0;
    for (int k = 1; k < 256; ++k)
        _threshold[k] = Decode((k - 0.5) / 255.0);
    int b = 0;
    for (int i = 0; i < kBuckets; ++i) {
        const double start = double(i) / kBuckets;
        while (b < 255 && start >= _threshold[b + 1])
            ++b;
        _bucketStart[i] = static_cast<uint8_t>(b);
    }
}

const TSrgbCurve &TSrgbCurve::Get()
{
    static const TSrgbCurve curve;
    return curve;
}

} // namespace cubestrip
