// Real .ti3 files, made at test time by ArgyllCMS's fakeread from the charts it ships and real
// printer profiles: read, converted, paired, summarised and reduced to the record's rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "ArgyllSupport.h"
#include "CgatsTestSupport.h"
#include "fixtures/TempDir.h"
#include "measure/CgatsFile.h"
#include "measure/MeasurementSummary.h"
#include "measure/PatchPairing.h"
#include "measure/PatchSelection.h"

namespace vellicor {
namespace {

constexpr const char* kGhostscriptCmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

// fakeread writes the same chart once as XYZ and once as L*a*b*, both absolute: our D50
// conversion of the one must give the other.
TEST(ArgyllFilesTest, XyzAndLabOfTheSameChartAgree) {
    SKIP_WITHOUT_ARGYLL();
    fixtures::TempDir folder;
    const CgatsData xyz = ReadCgatsOk(FakeRead(folder.path(), "FograStrip2_2.ti2", "xyz", ""));
    const CgatsData lab = ReadCgatsOk(FakeRead(folder.path(), "FograStrip2_2.ti2", "lab", "-l"));
    EXPECT_EQ(xyz.sheetType, "CTI3");
    EXPECT_EQ(xyz.colour, CgatsColour::kXyz);
    EXPECT_FALSE(xyz.xyzUnitScale);
    EXPECT_EQ(lab.colour, CgatsColour::kLab);
    ASSERT_EQ(xyz.patches.size(), 46u);
    ASSERT_EQ(lab.patches.size(), 46u);
    for (size_t i = 0; i < xyz.patches.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(xyz.patches[i].cmyk, lab.patches[i].cmyk);
        // fakeread writes six significant digits.
        ExpectLabNear(xyz.patches[i].lab, lab.patches[i].lab, 2e-3);
    }
}

class EciChart : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string missing = ArgyllMissing();
        if (!missing.empty()) {
            GTEST_SKIP() << missing;
        }
        if (!std::filesystem::exists(kGhostscriptCmyk)) {
            GTEST_SKIP() << "Ghostscript's CMYK profile (Debian package libgs-common) is missing";
        }
        targetPath_ = FakeRead(folder_.path(), "ECI2002.ti2", "target", "-l");
        printerPath_ = FakeRead(folder_.path(), "ECI2002.ti2", "printer", "-l", kGhostscriptCmyk);
        target_ = ReadCgatsOk(targetPath_);
        printer_ = ReadCgatsOk(printerPath_);
        PairingReport report;
        ASSERT_EQ(PairPatches(target_, printer_, nullptr, PairingKey::kAuto, &pairs_, &report), 0)
            << report.reason;
        report_ = report;
    }

    fixtures::TempDir folder_;
    std::string targetPath_;
    std::string printerPath_;
    CgatsData target_;
    CgatsData printer_;
    std::vector<MeasurementPair> pairs_;
    PairingReport report_;
};

// The chart pads its sheets with 54 blank patches, all of SAMPLE_ID 0, and repeats 82 CMYK
// values: its ids cannot pair, its CMYK can, the repeats averaged into one pair each.
TEST_F(EciChart, RepeatedIdsPairByCmykWithTheRepeatsAveraged) {
    EXPECT_EQ(target_.patches.size(), 1539u);
    EXPECT_FALSE(report_.byId);
    EXPECT_EQ(report_.keyNote, "the target file repeats SAMPLE_ID '0'");
    ASSERT_FALSE(report_.duplicates.empty());
    EXPECT_EQ(report_.duplicates[0].key, "SAMPLE_ID 0");
    EXPECT_EQ(report_.duplicates[0].patches.size(), 54u);
    EXPECT_EQ(pairs_.size(), 1457u);
    int32_t repeated = 0;
    for (const MeasurementPair& pair : pairs_) {
        EXPECT_EQ(pair.repeats[0], pair.repeats[1]);
        repeated += pair.repeats[0] - 1;
    }
    EXPECT_EQ(repeated, 1539 - 1457);
    EXPECT_TRUE(report_.unmatched[0].empty());
    EXPECT_TRUE(report_.unmatched[1].empty());
}

// A strip of unique ids measured for two printers: the summary's CIEDE2000 is what ArgyllCMS's
// colverify finds for the same two files.
TEST(ArgyllFilesTest, SummaryMeasuresAsColverifyDoes) {
    SKIP_WITHOUT_ARGYLL();
    if (!std::filesystem::exists(kGhostscriptCmyk)) {
        GTEST_SKIP() << "Ghostscript's CMYK profile (Debian package libgs-common) is missing";
    }
    fixtures::TempDir folder;
    const std::string targetPath = FakeRead(folder.path(), "FograStrip3_3.ti2", "target", "-l");
    const std::string printerPath =
        FakeRead(folder.path(), "FograStrip3_3.ti2", "printer", "-l", kGhostscriptCmyk);
    const CgatsData target = ReadCgatsOk(targetPath);
    const CgatsData printer = ReadCgatsOk(printerPath);
    const MeasurementSummary summary =
        SummariseMeasurements(targetPath, target, printerPath, &printer, PairingKey::kAuto);
    ASSERT_EQ(summary.pairingStatus, 0) << summary.pairing.reason;
    EXPECT_TRUE(summary.pairing.byId);
    EXPECT_EQ(summary.pairs, 72);
    const ColverifyResult argyll = Colverify(targetPath, printerPath);
    ASSERT_TRUE(argyll.read) << argyll.output;
    EXPECT_NEAR(summary.deltaE.mean, argyll.average, 1e-3);
    EXPECT_NEAR(summary.deltaE.max, argyll.peak, 1e-3);
    EXPECT_LE(summary.deltaE.p95, summary.deltaE.max);
    EXPECT_GT(summary.deltaE.p95, summary.deltaE.mean);
}

// How far the farthest pair lies from the nearest chosen row (CIE76 of the targets).
double CoveringRadius(const std::vector<MeasurementPair>& pairs, const std::vector<int32_t>& rows) {
    double radius = 0;
    for (const MeasurementPair& pair : pairs) {
        double nearest = 1e300;
        for (int32_t row : rows) {
            const auto& other = pairs[static_cast<size_t>(row)].target;
            double d = 0;
            for (size_t i = 0; i < 3; ++i) {
                d += (pair.target[i] - other[i]) * (pair.target[i] - other[i]);
            }
            nearest = std::min(nearest, d);
        }
        radius = std::max(radius, std::sqrt(nearest));
    }
    return radius;
}

TEST_F(EciChart, AccurateRowsCoverTheChartFarBetterThanItsFirstRows) {
    std::vector<int32_t> rows;
    Failure failure;
    ASSERT_EQ(SelectRows(pairs_, kModeAccurate, RowRequest{}, &rows, &failure), 0)
        << failure.reason;
    ASSERT_EQ(rows.size(), 256u);
    std::vector<int32_t> first(256);
    std::iota(first.begin(), first.end(), 0);
    EXPECT_LT(CoveringRadius(pairs_, rows), 0.5 * CoveringRadius(pairs_, first));

    auto work = std::make_unique<AdjustWork>();
    MeasurementFileReport report;
    ASSERT_EQ(StorePairsInRecord(work.get(), kModeAccurate, pairs_, rows, false, &report), 0);
    EXPECT_EQ(work->accuratePatchCount, 256);
    EXPECT_EQ(report.labRevK, 256);
}

TEST_F(EciChart, SpotRowsAreTheLargestDifferencesTwelveApart) {
    std::vector<int32_t> rows;
    Failure failure;
    ASSERT_EQ(SelectRows(pairs_, kModeSpot, RowRequest{}, &rows, &failure), 0) << failure.reason;
    ASSERT_FALSE(rows.empty());
    EXPECT_LE(rows.size(), 256u);
    for (size_t a = 0; a < rows.size(); ++a) {
        for (size_t b = a + 1; b < rows.size(); ++b) {
            const auto& p = pairs_[static_cast<size_t>(rows[a])].printer;
            const auto& q = pairs_[static_cast<size_t>(rows[b])].printer;
            const double d =
                std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                          (p[2] - q[2]) * (p[2] - q[2]));
            EXPECT_GE(d, kSpotRowSeparation);
        }
    }
    // The pair that differs most is always among them.
    size_t largest = 0;
    double largestDifference = -1;
    for (size_t i = 0; i < pairs_.size(); ++i) {
        const double d = TargetPrinterDeltaE(std::span(&pairs_[i], 1)).max;
        if (d > largestDifference) {
            largestDifference = d;
            largest = i;
        }
    }
    EXPECT_TRUE(std::binary_search(rows.begin(), rows.end(), static_cast<int32_t>(largest)));

    auto work = std::make_unique<AdjustWork>();
    MeasurementFileReport report;
    ASSERT_EQ(StorePairsInRecord(work.get(), kModeSpot, pairs_, rows, false, &report), 0);
    EXPECT_EQ(work->spotCount, static_cast<int32_t>(rows.size()));
}

// Two strips of one maker: the smaller one's patches are all on the larger one, under other
// ids. The ids name other CMYK, so the files pair only by CMYK.
TEST(ArgyllFilesTest, AnotherChartPairsOnlyByCmyk) {
    SKIP_WITHOUT_ARGYLL();
    fixtures::TempDir folder;
    const CgatsData target =
        ReadCgatsOk(FakeRead(folder.path(), "FograStrip3_3.ti2", "target", "-l"));
    const CgatsData printer =
        ReadCgatsOk(FakeRead(folder.path(), "FograStrip2_2.ti2", "printer", ""));
    std::vector<MeasurementPair> pairs;
    PairingReport report;
    EXPECT_EQ(PairPatches(target, printer, nullptr, PairingKey::kAuto, &pairs, &report),
              kPatchPairingRefused);
    EXPECT_NE(report.reason.find("; 43 ids disagree: the files come from different charts"),
              std::string::npos)
        << report.reason;
    ASSERT_EQ(PairPatches(target, printer, nullptr, PairingKey::kCmyk, &pairs, &report), 0);
    EXPECT_EQ(pairs.size(), 46u);
    EXPECT_EQ(report.unmatched[0].size(), 72u - 46u);
    EXPECT_TRUE(report.unmatched[1].empty());
    // Read from the same profile, one as L*a*b*, the other as XYZ: the same colours.
    for (const MeasurementPair& pair : pairs) {
        ExpectLabNear(pair.printer, pair.target, 2e-3);
    }
}

}  // namespace
}  // namespace vellicor
