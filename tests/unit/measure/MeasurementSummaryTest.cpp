// The summary of one or two measurement files and the CIEDE2000 statistics it reports.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CgatsTestSupport.h"
#include "measure/MeasurementSummary.h"

namespace vellicor {
namespace {

// Lightness differences around L* 50, where CIEDE2000 equals the difference itself.
std::vector<MeasurementPair> Differences(const std::vector<double>& differences) {
    std::vector<MeasurementPair> pairs;
    for (double d : differences) {
        MeasurementPair pair;
        pair.target = {50 + d / 2, 0, 0};
        pair.printer = {50 - d / 2, 0, 0};
        pairs.push_back(pair);
    }
    return pairs;
}

TEST(MeasurementSummaryTest, TargetPrinterDeltaEMeanNearestRankPercentileAndMaximum) {
    std::vector<double> twenty;
    for (int i = 20; i >= 1; --i) {
        twenty.push_back(i);
    }
    const Statistics stats = TargetPrinterDeltaE(Differences(twenty));
    EXPECT_EQ(stats.count, 20);
    EXPECT_NEAR(stats.mean, 10.5, 1e-9);
    EXPECT_NEAR(stats.p95, 19, 1e-9);
    EXPECT_NEAR(stats.max, 20, 1e-9);

    const Statistics one = TargetPrinterDeltaE(Differences({3}));
    EXPECT_NEAR(one.p95, 3, 1e-9);
    EXPECT_NEAR(one.mean, 3, 1e-9);
    EXPECT_EQ(TargetPrinterDeltaE({}).count, 0);
}

// Colours from XYZ name the scale they were read on, either of them: a scale left unsaid once
// hid a dark chart read a hundred times too light.
TEST(MeasurementSummaryTest, XyzNamesItsScale) {
    for (const bool unit : {true, false}) {
        CgatsData data = ReadCgatsOk(TestDataFile("cgats-characterisation-xyz-lab.txt"));
        data.colour = CgatsColour::kXyz;
        data.xyzUnitScale = unit;
        const std::vector<std::string> lines = FormatMeasurementSummary(
            SummariseMeasurements("xyz.txt", data, "", nullptr, PairingKey::kAuto));
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines[0].find(unit ? "colours from XYZ (D50) on a scale of 1"
                                     : "colours from XYZ (D50) on a scale of 100"),
                  std::string::npos)
            << lines[0];
    }
}

TEST(MeasurementSummaryTest, OneFileAndTwoFilesPairedOrNot) {
    const CgatsData target = ReadCgatsOk(TestDataFile("cgats-characterisation-xyz-lab.txt"));
    const CgatsData printer = ReadCgatsOk(TestDataFile("cgats-decimal-comma.txt"));

    const MeasurementSummary one =
        SummariseMeasurements("target.txt", target, "", nullptr, PairingKey::kAuto);
    EXPECT_EQ(FormatMeasurementSummary(one),
              (std::vector<std::string>{"target.txt: 8 patches, CGATS.17, colours from LAB",
                                        "  fields: SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K XYZ_X "
                                        "XYZ_Y XYZ_Z LAB_L LAB_A LAB_B",
                                        // The file reads one CMYK value twice.
                                        "  measuring noise: 1 patch read more than once (2 "
                                        "readings), dE00 from their mean 0.04 mean, 0.04 95th "
                                        "percentile, 0.04 max"}));

    // Id 5 is K 100 in one file and C 12.5 in the other.
    const MeasurementSummary refused =
        SummariseMeasurements("target.txt", target, "printer.txt", &printer, PairingKey::kAuto);
    EXPECT_EQ(refused.pairingStatus, kPatchPairingRefused);
    const std::vector<std::string> refusedLines = FormatMeasurementSummary(refused);
    ASSERT_EQ(refusedLines.size(), 6u);
    EXPECT_EQ(refusedLines[3],
              "printer.txt: 5 patches, CGATS.17, colours from LAB, decimal commas");
    EXPECT_TRUE(refusedLines[5].starts_with("not paired: SAMPLE_ID '5' is C 0 M 0 Y 0 K 100"))
        << refusedLines[5];

    const MeasurementSummary paired =
        SummariseMeasurements("target.txt", target, "printer.txt", &printer, PairingKey::kCmyk);
    ASSERT_EQ(paired.pairingStatus, 0) << paired.pairing.reason;
    EXPECT_EQ(paired.pairs, 4);
    EXPECT_EQ(paired.deltaE.count, 4);
    const std::vector<std::string> lines = FormatMeasurementSummary(paired);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[5], "4 pairs by CMYK (pairing by CMYK was asked for)");
    EXPECT_EQ(lines[6], "unpaired: 3 target, 1 printer patches");
    EXPECT_EQ(lines[7], "1 repeated keys (repeated CMYK are averaged)");
    EXPECT_TRUE(lines[8].starts_with("dE00 target - printer: mean ")) << lines[8];
}

}  // namespace
}  // namespace vellicor
