// SPDX-FileCopyrightText: 2026 The cubestrip authors
// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "pixmap/SrgbCurve.h"

using namespace cubestrip;

namespace {

// IEC 61966-2-1, written out again as the yardstick.
double Decode(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double Encode(double l) { return l <= 0.0031308 ? 12.92 * l : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055; }
int EncodedByte(double l) { return static_cast<int>(std::floor(255.0 * Encode(l) + 0.5)); }

TEST(SrgbCurve, TableHoldsTheCurveOnAGridThatAddsExactly)
{
    const TSrgbCurve &curve = TSrgbCurve::Get();
    EXPECT_EQ(curve.ToLinear(0), 0.0);
    EXPECT_EQ(curve.ToLinear(255), 1.0);
    // Values worked out by an outside calculator.
    EXPECT_NEAR(curve.ToLinear(10), 0.003035269835488375, 1e-12); // the straight piece
    EXPECT_NEAR(curve.ToLinear(11), 0.003346535763899161, 1e-12); // the power piece
    EXPECT_NEAR(curve.ToLinear(188), 0.5028864580325687, 1e-12);
    const double grid = std::ldexp(1.0, 40);
    for (int b = 0; b < 256; ++b) {
        EXPECT_NEAR(curve.ToLinear(uint8_t(b)), Decode(b / 255.0), std::ldexp(1.0, -41)) << b;
        const double scaled = curve.ToLinear(uint8_t(b)) * grid;
        EXPECT_EQ(scaled, std::floor(scaled)) << b << " is off the 2^-40 grid";
    }
}

TEST(SrgbCurve, EveryByteComesBackFromLinearLightUnchanged)
{
    const TSrgbCurve &curve = TSrgbCurve::Get();
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(curve.FromLinear(curve.ToLinear(uint8_t(b))), b);
}

TEST(SrgbCurve, FromLinearRoundsTheInverseFormulaToNearest)
{
    const TSrgbCurve &curve = TSrgbCurve::Get();
    // Worked out by hand: 255 (1.055 l^(1/2.4) - 0.055), and 255 * 12.92 l
    // on the straight piece.
    const struct {
        double l;
        int byte;
    } cases[] = {{0.5, 188},      {0.25, 137}, {0.75, 225}, {0.125, 99}, {0.001, 3}, {0.2140411, 127},
                 {0.0031308, 10}, {0.0, 0},    {1.0, 255},  {-0.5, 0},   {1.5, 255}};
    for (const auto &c : cases)
        EXPECT_EQ(curve.FromLinear(c.l), c.byte) << c.l;
    // A dense sweep of [0, 1], a fine one near 0 where the curve is
    // steepest, and the means of byte pairs a box of two would make.
    for (int i = 0; i <= 2000000; ++i) {
        const double l = i / 2000000.0;
        ASSERT_EQ(curve.FromLinear(l), EncodedByte(l)) << l;
    }
    for (int i = 0; i <= 200000; ++i) {
        const double l = i / 20000000.0;
        ASSERT_EQ(curve.FromLinear(l), EncodedByte(l)) << l;
    }
    for (int a = 0; a < 256; ++a)
        for (int b = a; b < 256; ++b) {
            const double l = (curve.ToLinear(uint8_t(a)) + curve.ToLinear(uint8_t(b))) / 2;
            ASSERT_EQ(curve.FromLinear(l), EncodedByte(l)) << a << " and " << b;
        }
}

} // namespace
