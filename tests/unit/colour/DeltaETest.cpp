#include "colour/DeltaE.h"

#include <gtest/gtest.h>

namespace vellicor {
namespace {

TEST(DeltaETest, DeltaE76IsTheEuclideanDistance) {
    EXPECT_EQ(DeltaE76(3, 4, 12), 13.0);
    EXPECT_EQ(DeltaE76(-3, -4, -12), 13.0);
    EXPECT_EQ(DeltaE76Squared(1, -2, 2), 9.0);
    EXPECT_EQ(DeltaE76(0, 0, 0), 0.0);
}

struct ReferencePair {
    LabColour first;
    LabColour second;
    double deltaE;
};

// Pairs from the published CIEDE2000 test data (Sharma, Wu and Dalal, 2005), chosen for the
// branches of the formula: a blue near the hue rotation term, pairs across the a* axis where
// the mean hue wraps, large differences in every direction, and a pair near black.
TEST(DeltaETest, DeltaE2000MatchesThePublishedTestData) {
    const ReferencePair pairs[] = {
        {{50.0, 2.6772, -79.7751}, {50.0, 0.0, -82.7485}, 2.0425},
        {{50.0, 3.1571, -77.2803}, {50.0, 0.0, -82.7485}, 2.8615},
        {{50.0, 0.0, 0.0}, {50.0, -1.0, 2.0}, 2.3669},
        {{50.0, 2.49, -0.001}, {50.0, -2.49, 0.0009}, 7.1792},
        {{50.0, 2.49, -0.001}, {50.0, -2.49, 0.0011}, 7.2195},
        {{50.0, 2.5, 0.0}, {73.0, 25.0, -18.0}, 27.1492},
        {{50.0, 2.5, 0.0}, {56.0, -27.0, -3.0}, 31.9030},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
    };
    for (const ReferencePair& p : pairs) {
        SCOPED_TRACE(testing::Message()
                     << "L*a*b* (" << p.first.l << ", " << p.first.a << ", " << p.first.b
                     << ") to (" << p.second.l << ", " << p.second.a << ", " << p.second.b << ")");
        EXPECT_NEAR(DeltaE2000(p.first, p.second), p.deltaE, 5e-5);
        // The formula is symmetric; a swapped argument order must not change the figure.
        EXPECT_NEAR(DeltaE2000(p.second, p.first), p.deltaE, 5e-5);
    }
}

TEST(DeltaETest, DeltaE2000SameColourIsNoDifference) {
    EXPECT_EQ(DeltaE2000({41.2, -12.5, 30.0}, {41.2, -12.5, 30.0}), 0.0);
}

}  // namespace
}  // namespace vellicor
