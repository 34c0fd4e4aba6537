#include "colour/ColourConversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vellicor {
namespace {

struct LabCase {
    const char* name;
    float x, y, z;
    float l, a, b;
    bool checkAb;
};

TEST(ColourConversionsTest, XyzToLabKnownColours) {
    const LabCase cases[] = {
        {"white", 0.9643f, 1.0f, 0.8251f, 100.0f, 0.0f, 0.0f, true},
        // All three quotients take the linear part.
        {"black", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, true},
        // Below the knee L* is kappa x Y with kappa 903.29.
        {"below knee", 0.0f, 0.005f, 0.0f, 4.51645f, 0.0f, 0.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        float l = -1, a = -1, b = -1;
        XyzToLab(c.x, c.y, c.z, &l, &a, &b, kWhiteX, kWhiteY, kWhiteZ);
        EXPECT_NEAR(l, c.l, 1e-5f);
        if (c.checkAb) {
            EXPECT_NEAR(a, c.a, 1e-5f);
            EXPECT_NEAR(b, c.b, 1e-5f);
        }
    }
}

TEST(ColourConversionsTest, XyzToLabUsesTheSystemsOwnWhiteAndConstants) {
    // The four-digit white (0.9643, 0.8251) and kappa 903.29 show in the result: with
    // 0.9642 / 0.8249 or 903.3 these values would differ from the third decimal on.
    float l = 0, a = 0, b = 0;
    XyzToLab(0.4f, 0.3f, 0.2f, &l, &a, &b, kWhiteX, kWhiteY, kWhiteZ);
    EXPECT_NEAR(l, 61.65422f, 2e-5f);
    EXPECT_NEAR(a, 38.17800f, 2e-5f);
    EXPECT_NEAR(b, 9.18524f, 2e-5f);
    XyzToLab(0.0f, 0.001f, 0.0f, &l, &a, &b, kWhiteX, kWhiteY, kWhiteZ);
    EXPECT_FLOAT_EQ(l, static_cast<float>(903.29 * static_cast<double>(0.001f)));
}

TEST(ColourConversionsTest, LabToXyzWhiteAndBlack) {
    float x = -1, y = -1, z = -1;
    LabToXyz(100, 0, 0, &x, &y, &z, kWhiteX, kWhiteY, kWhiteZ);
    EXPECT_FLOAT_EQ(x, 0.9643f);
    EXPECT_FLOAT_EQ(y, 1.0f);
    EXPECT_FLOAT_EQ(z, 0.8251f);
    LabToXyz(0, 0, 0, &x, &y, &z, kWhiteX, kWhiteY, kWhiteZ);
    EXPECT_EQ(y, 0.0f);
    EXPECT_NEAR(x, 0.0, 1e-9);
    EXPECT_NEAR(z, 0.0, 1e-9);
}

TEST(ColourConversionsTest, LabToXyzRoundTripsThroughXyzToLab) {
    const float labs[][3] = {{50, 10, -20}, {5, 2, -3}, {95, -30, 60}, {1, 0, 0}};
    for (const auto& lab : labs) {
        float x = 0, y = 0, z = 0;
        LabToXyz(lab[0], lab[1], lab[2], &x, &y, &z, kWhiteX, kWhiteY, kWhiteZ);
        float l = 0, a = 0, b = 0;
        XyzToLab(x, y, z, &l, &a, &b, kWhiteX, kWhiteY, kWhiteZ);
        EXPECT_NEAR(l, lab[0], 1e-4) << lab[0];
        EXPECT_NEAR(a, lab[1], 1e-3) << lab[0];
        EXPECT_NEAR(b, lab[2], 1e-3) << lab[0];
    }
}

TEST(ColourConversionsTest, XyzToDisplayRgbFourDigitMatrixWithoutAdaptation) {
    struct Case {
        float x, y, z;
        float r, g, b;
    };
    const Case cases[] = {
        // The white itself is not neutral on this matrix; R clips at 1.
        {0.9643f, 1.0f, 0.8251f, 1.0f, 0.98889178f, 0.86224204f},
        // Negative linear R and B give 0.
        {0.0f, 0.5f, 0.0f, 0.0f, 0.97132581f, 0.0f},
        {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        float r = -1, g = -1, b = -1;
        XyzToDisplayRgb(c.x, c.y, c.z, &r, &g, &b);
        EXPECT_NEAR(r, c.r, 1e-6f);
        EXPECT_NEAR(g, c.g, 1e-6f);
        EXPECT_NEAR(b, c.b, 1e-6f);
    }
}

TEST(ColourConversionsTest, XyzToDisplayRgbNotANumberStillGivesAPaintableColour) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    float r = -1, g = -1, b = -1;
    XyzToDisplayRgb(nan, 0.5f, 0.2f, &r, &g, &b);
    EXPECT_EQ(r, 0.0f);
    EXPECT_EQ(g, 0.0f);
    EXPECT_EQ(b, 0.0f);
    const Rgb8 patch = LabToScreenColour(nan, 0, 0);
    EXPECT_EQ(patch.r, 0);
    EXPECT_EQ(patch.g, 0);
    EXPECT_EQ(patch.b, 0);
}

TEST(ColourConversionsTest, ScreenColourScalesBy255AndTruncates) {
    const Rgb8 white = XyzToScreenColour(0.9643f, 1.0f, 0.8251f);
    EXPECT_EQ(white.r, 255);
    EXPECT_EQ(white.g, 252);  // 0.98889 x 255 = 252.17
    EXPECT_EQ(white.b, 219);  // 0.86224 x 255 = 219.87
    const Rgb8 fromLab = LabToScreenColour(100, 0, 0);
    EXPECT_EQ(fromLab.r, 255);
    EXPECT_EQ(fromLab.g, 252);
    EXPECT_EQ(fromLab.b, 219);
}

TEST(ColourConversionsTest, PolarToAbRadiusAndAngle) {
    float a = 0, b = 0;
    PolarToAb(2.0f, static_cast<float>(M_PI / 2), &a, &b);
    EXPECT_NEAR(a, 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(b, 2.0f);
    PolarToAb(1.2f, static_cast<float>(M_PI), &a, &b);
    EXPECT_FLOAT_EQ(a, -1.2f);
}

TEST(ColourConversionsTest, RoundHalfAwayHalvesAwayFromZeroOnTheFirstDecimal) {
    const struct {
        double x;
        int32_t expected;
    } cases[] = {{2.5, 3},  {2.49, 2},  {-2.5, -3}, {-0.531, -1}, {0.49, 0},
                 {-0.4, 0}, {0.96, 1},  {10.2, 10}, {12.75, 13},  {-6.74, -7},
                 {1.45, 1}, {-1.5, -2}, {0.0, 0},   {4.5, 5},     {-4.49, -4}};
    for (const auto& c : cases) {
        EXPECT_EQ(RoundHalfAway(c.x), c.expected) << c.x;
    }
}

TEST(ColourConversionsTest, RoundHalfAwaySaturatesInsteadOfOverflowing) {
    EXPECT_EQ(RoundHalfAway(1e300), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(RoundHalfAway(-1e300), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(RoundHalfAway(std::numeric_limits<double>::infinity()),
              std::numeric_limits<int32_t>::max());
    EXPECT_EQ(RoundHalfAway(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(RoundHalfAway(2147483647.6), std::numeric_limits<int32_t>::max());
}

TEST(ColourConversionsTest, ThousandthsMagnitudeTruncatesToThousandthsAndAddsOne) {
    const struct {
        double x;
        double expected;
    } cases[] = {{0.0, 0.001},
                 {1.0, 1.001},
                 {-2.0, 2.001},
                 {1.2345, 1.235},
                 {-0.0025, 0.003},
                 {1.0666666, 1.067},
                 // Far beyond int32: still truncated in double precision.
                 {5e6, 5000000.001},
                 {-3e9, 3000000000.001}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(ThousandthsMagnitude(c.x), c.expected) << c.x;
    }
}

}  // namespace
}  // namespace vellicor
