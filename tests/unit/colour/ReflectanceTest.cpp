#include "colour/Reflectance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "colour/DeltaE.h"

namespace vellicor {
namespace {

// A smooth reflectance with a peak and a trough, as inks and papers have.
double Reflectance(double nm) {
    return 0.45 + 0.35 * std::sin((nm - 400.0) / 60.0) *
                      std::exp(-(nm - 560.0) * (nm - 560.0) / (2.0 * 120.0 * 120.0));
}

std::vector<double> Sampled(const SpectralBands& bands, double (*curve)(double)) {
    std::vector<double> values;
    for (int32_t i = 0; i < bands.count; ++i) {
        values.push_back(curve(bands.startNm + bands.stepNm * i));
    }
    return values;
}

std::array<double, 3> LabOf(const SpectralBands& bands, double (*curve)(double)) {
    SpectralWeights weights;
    std::string reason;
    EXPECT_TRUE(MakeD50Weights(bands, &weights, &reason)) << reason;
    return SpectrumToLab(weights, Sampled(bands, curve));
}

double DeltaE00(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return DeltaE2000({a[0], a[1], a[2]}, {b[0], b[1], b[2]});
}

const SpectralBands kLayouts[] = {
    {380, 5, 81}, {380, 10, 36}, {400, 10, 31}, {400, 20, 16}, {360, 10, 47}, {380, 3.5, 100},
};

// The weights of every band add up to the white, whatever the layout and however much of the
// tables' range lies beyond the measured one: a grey of any level has a* = b* = 0 and the L*
// of its reflectance.
TEST(ReflectanceTest, AFlatSpectrumIsNeutralWithItsLightnessOnEveryLayout) {
    for (const SpectralBands& bands : kLayouts) {
        SCOPED_TRACE(testing::Message() << bands.startNm << " nm every " << bands.stepNm);
        SpectralWeights weights;
        std::string reason;
        ASSERT_TRUE(MakeD50Weights(bands, &weights, &reason)) << reason;
        // D50 with the 2° observer.
        EXPECT_NEAR(weights.white[0], 0.9642, 2e-4);
        EXPECT_EQ(weights.white[1], 1.0);
        EXPECT_NEAR(weights.white[2], 0.8252, 2e-4);
        for (double level : {1.0, 0.5, 0.02}) {
            const std::vector<double> flat(static_cast<size_t>(bands.count), level);
            const std::array<double, 3> lab = SpectrumToLab(weights, flat);
            const double expectedL =
                level > 216.0 / 24389.0 ? 116.0 * std::cbrt(level) - 16.0 : 24389.0 / 27 * level;
            EXPECT_NEAR(lab[0], expectedL, 1e-9);
            EXPECT_NEAR(lab[1], 0.0, 1e-9);
            EXPECT_NEAR(lab[2], 0.0, 1e-9);
        }
    }
}

// The Lagrange weighting makes the colour of a smooth spectrum nearly independent of the
// interval it was sampled at; sampling at 20 nm and simply summing would miss by far more.
TEST(ReflectanceTest, ASmoothSpectrumHasTheSameColourAtEveryInterval) {
    const std::array<double, 3> fine = LabOf({380, 5, 81}, Reflectance);
    EXPECT_GT(std::hypot(fine[1], fine[2]), 5.0);  // a colour, not a grey
    for (const SpectralBands& bands : kLayouts) {
        SCOPED_TRACE(testing::Message() << bands.startNm << " nm every " << bands.stepNm);
        EXPECT_LT(DeltaE00(LabOf(bands, Reflectance), fine), 0.05);
    }
}

// A band's weight follows its place: a spike at 450 nm is blue, at 600 nm orange-red.
TEST(ReflectanceTest, WeightsFollowTheBandsWavelengths) {
    SpectralWeights weights;
    std::string reason;
    ASSERT_TRUE(MakeD50Weights({400, 10, 31}, &weights, &reason)) << reason;
    std::vector<double> spike(31, 0.05);
    spike[5] = 0.9;  // 450 nm
    const std::array<double, 3> blue = SpectrumToLab(weights, spike);
    EXPECT_LT(blue[2], -10.0);
    spike[5] = 0.05;
    spike[20] = 0.9;  // 600 nm
    const std::array<double, 3> red = SpectrumToLab(weights, spike);
    EXPECT_GT(red[1], 10.0);
    EXPECT_GT(red[2], 5.0);
}

TEST(ReflectanceTest, LayoutsOutsideTheWeightingAreRefused) {
    const struct {
        SpectralBands bands;
        const char* cause;
    } cases[] = {
        {{400, 10, 1}, "too few"},
        {{400, 10, 2000}, "too many"},
        {{400, 0, 31}, "interval"},
        {{400, -10, 31}, "interval"},
        {{400, 25, 13}, "interval"},
        {{NAN, 10, 31}, "too few or too many"},
        {{250, 10, 50}, "outside 300..830"},
        {{500, 10, 30}, "does not cover 420..680"},
        {{380, 10, 30}, "does not cover 420..680"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.bands.startNm << ", " << c.bands.stepNm << ", " << c.bands.count);
        SpectralWeights weights;
        weights.white = {7, 7, 7};
        std::string reason;
        EXPECT_FALSE(MakeD50Weights(c.bands, &weights, &reason));
        EXPECT_NE(reason.find(c.cause), std::string::npos) << reason;
        EXPECT_EQ(weights.white[0], 7.0);
    }
}

}  // namespace
}  // namespace vellicor
