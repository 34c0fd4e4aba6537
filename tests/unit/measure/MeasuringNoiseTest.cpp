// The measuring noise of a file that reads patches more than once: each reading's CIEDE2000
// from its patch's mean, and the summary line that reports it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CgatsTestSupport.h"
#include "MeasureTestSupport.h"
#include "measure/MeasurementSummary.h"
#include "measure/MeasuringNoise.h"

namespace vellicor {
namespace {

// Around L* 50 with a* = b* = 0, CIEDE2000 of a lightness difference is nearly the difference
// (its lightness weight grows slowly away from 50).
TEST(MeasuringNoiseTest, SpreadOfRepeatedReadingsFromTheirMean) {
    TestFolder folder;
    const CgatsData data = ReadCgatsOk(
        folder.Write("twice.txt", CgatsText(kCmykLabFields, {
                                                                "1 0 0 0 50 50.0 0 0",
                                                                "2 0 0 0 50 51.0 0 0",
                                                                "3 100 0 0 0 54 -36 -50",
                                                                "4 0 0 0 50 50.5 0 0",
                                                                "5 20 0 0 0 49.0 0 0",
                                                                "6 20 0 0 0 51.0 0 0",
                                                            })));
    const MeasuringNoise noise = RepeatSpread(data);
    EXPECT_EQ(noise.repeatedPatches, 2);
    EXPECT_EQ(noise.readings, 5);
    // Readings 0.5, 0.5, 0 from 50.5; and 1, 1 from 50.
    EXPECT_NEAR(noise.spread.mean, 3.0 / 5.0, 2e-3);
    EXPECT_NEAR(noise.spread.max, 1.0, 2e-3);
    EXPECT_NEAR(noise.spread.p95, 1.0, 2e-3);

    const std::vector<std::string> lines = FormatMeasurementSummary(
        SummariseMeasurements("twice.txt", data, "", nullptr, PairingKey::kAuto));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2],
              "  measuring noise: 2 patches read more than once (5 readings), dE00 from their "
              "mean 0.60 mean, 1.00 95th percentile, 1.00 max");
}

TEST(MeasuringNoiseTest, NoRepeatsNoNoise) {
    TestFolder folder;
    const CgatsData data = ReadCgatsOk(folder.Write(
        "once.txt", CgatsText(kCmykLabFields, {"1 0 0 0 0 95 0 0", "2 0 0 0 100 20 0 0"})));
    const MeasuringNoise noise = RepeatSpread(data);
    EXPECT_EQ(noise.repeatedPatches, 0);
    EXPECT_EQ(noise.readings, 0);
    EXPECT_EQ(FormatMeasurementSummary(
                  SummariseMeasurements("once.txt", data, "", nullptr, PairingKey::kAuto))
                  .size(),
              2u);
}

}  // namespace
}  // namespace vellicor
