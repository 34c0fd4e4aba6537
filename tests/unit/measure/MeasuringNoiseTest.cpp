// The measuring noise of a file that reads patches more than once: each reading's CIEDE2000
// from its patch's mean, and the summary line that reports it.

#include <gtest/gtest.h>

#include <cmath>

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

namespace vellicor {
namespace {

// Readings of one CMYK that agree are a patch's noise; readings far apart are a misread, named
// by both values and lines (the data rows start on line 9 of CgatsText's files). Of three
// readings, the one far from two that agree is named as the odd one; three spread evenly have
// no odd one, and the two farthest apart are named.
TEST(MeasuringNoiseTest, RepeatsAgreeOrAreRefusedNamingBothReadings) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        bool refused;
        std::vector<std::string> says;  // in the refusal
        bool oddOne;
    };
    const std::vector<Case> cases = {
        {"agree",
         {"1 0 0 0 50 50.0 0 0", "2 10 0 0 0 60 0 0", "3 0 0 0 50 50.4 0 0"},
         false,
         {},
         false},
        {"far apart",
         {"1 0 0 0 50 50.0 0 0", "2 10 0 0 0 60 0 0", "3 0 0 0 50 53.0 0 0"},
         true,
         {"file.txt: C 0 M 0 Y 0 K 50 is read 2 times, far apart: L* 50.0 a* 0.0 b* 0.0 (line 9) "
          "and L* 53.0 a* 0.0 b* 0.0 (line 11) differ by 2.98 dE00, more than the 1.5 within "
          "which readings of one patch agree: measure the patch again, or remove the wrong "
          "reading"},
         false},
        {"three with one outlier",
         {"1 0 0 0 50 50.0 0 0", "2 0 0 0 50 54.0 0 0", "3 0 0 0 50 50.3 0 0"},
         true,
         {"(line 9) and L* 54.0 a* 0.0 b* 0.0 (line 10) differ by",
          "; the reading on line 10 is the odd one (the other 2 agree within 0.30)"},
         true},
        {"three spread evenly",
         {"1 0 0 0 50 50.0 0 0", "2 0 0 0 50 51.2 0 0", "3 0 0 0 50 52.4 0 0"},
         true,
         {"is read 3 times, far apart: L* 50.0 a* 0.0 b* 0.0 (line 9) and L* 52.4 a* 0.0 b* 0.0 "
          "(line 11)"},
         false},
        // A chart that reads a colour many times (ECI 2002 reads its paper 56 times) spreads
        // ordinary noise over a range wider than the agreement; each reading is near the rest.
        {"many readings, ordinary spread",
         {"1 0 0 0 50 49.1 0 0", "2 0 0 0 50 49.5 0 0", "3 0 0 0 50 49.8 0 0",
          "4 0 0 0 50 50.0 0 0", "5 0 0 0 50 50.0 0 0", "6 0 0 0 50 50.1 0 0",
          "7 0 0 0 50 50.3 0 0", "8 0 0 0 50 50.6 0 0", "9 0 0 0 50 50.9 0 0"},
         false,
         {},
         false},
        {"many readings, one misread",
         {"1 0 0 0 50 49.8 0 0", "2 0 0 0 50 50.0 0 0", "3 0 0 0 50 50.1 0 0",
          "4 0 0 0 50 50.2 0 0", "5 0 0 0 50 47.9 0 0"},
         true,
         {"is read 5 times, far apart", "the reading on line 13 is the odd one"},
         true},
        {"two patches far apart",
         {"1 0 0 0 50 50.0 0 0", "2 0 0 0 50 53.0 0 0", "3 10 0 0 0 60 0 0", "4 10 0 0 0 64 0 0"},
         true,
         {"K 50 is read 2 times", "; 2 patches are read far apart in all"},
         false},
    };
    TestFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CgatsData data =
            ReadCgatsOk(folder.Write("file.txt", CgatsText(kCmykLabFields, c.rows)));
        const MeasuringNoise noise = RepeatSpread(data);
        EXPECT_EQ(!noise.disagreements.empty(), c.refused);
        const std::string reason = RepeatDisagreementReason("file.txt", noise);
        EXPECT_EQ(reason.empty(), !c.refused) << reason;
        for (const std::string& says : c.says) {
            EXPECT_NE(reason.find(says), std::string::npos) << reason;
        }
        EXPECT_EQ(reason.find("odd one") != std::string::npos, c.oddOne) << reason;
    }
}

// The noise of one reading pooled as a standard deviation, twice over for a difference of two
// readings: two readings 1.0 apart tell a noise of 1.0 between two readings. Files are pooled
// by their repeats; identical repeats give the floor, and no repeats no estimate.
TEST(MeasuringNoiseTest, NoiseFromRepeatsIsPooledOverTheFiles) {
    TestFolder folder;
    const auto spread = [&](const std::vector<std::string>& rows) {
        return RepeatSpread(ReadCgatsOk(folder.Write("file.txt", CgatsText(kCmykLabFields, rows))));
    };
    const MeasuringNoise wide = spread({"1 0 0 0 50 50.0 0 0", "2 0 0 0 50 51.0 0 0",
                                        "3 0 0 20 50 49.5 0 0", "4 0 0 20 50 50.5 0 0"});
    const MeasuringNoise narrow = spread({"1 0 0 0 50 50.0 0 0", "2 0 0 0 50 50.2 0 0",
                                          "3 0 0 20 50 50.0 0 0", "4 0 0 20 50 50.2 0 0"});
    const MeasuringNoise none = spread({"1 0 0 0 50 50.0 0 0", "2 0 0 20 50 50.2 0 0"});
    const MeasuringNoise same = spread({"1 0 0 0 50 50.0 0 0", "2 0 0 0 50 50.0 0 0"});

    const ChartNoise alone = NoiseOfRepeats(std::vector<MeasuringNoise>{wide, none});
    EXPECT_EQ(alone.source, NoiseSource::kRepeats);
    EXPECT_NEAR(alone.deltaE, 1.0, 0.01);
    EXPECT_EQ(alone.repeatedPatches, 2);
    const ChartNoise pooled = NoiseOfRepeats(std::vector<MeasuringNoise>{wide, narrow});
    EXPECT_NEAR(pooled.deltaE, std::sqrt((1.0 + 0.04) / 2), 0.01);
    EXPECT_EQ(NoiseOfRepeats(std::vector<MeasuringNoise>{same}).deltaE, kNoiseFloor);
    EXPECT_EQ(NoiseOfRepeats(std::vector<MeasuringNoise>{none, none}).source, NoiseSource::kNone);
}

// Without repeats the noise is what the correction leaves at a typical patch: the median,
// scaled to a normal noise's root mean square; patches not judged (negative) do not count.
TEST(MeasuringNoiseTest, NoiseFromTheResidualIsItsScaledMedian) {
    const std::vector<double> odd = {0.6, -1, 0.2, 5.0, 0.4, 0.3};
    EXPECT_EQ(NoiseOfResidual(odd).source, NoiseSource::kResidual);
    EXPECT_NEAR(NoiseOfResidual(odd).deltaE, 1.126 * 0.4, 1e-12);
    const std::vector<double> even = {0.8, 0.2, 0.6, 0.4};
    EXPECT_NEAR(NoiseOfResidual(even).deltaE, 1.126 * 0.5, 1e-12);
    const std::vector<double> tiny = {0.01, 0.02, 0.01};
    EXPECT_EQ(NoiseOfResidual(tiny).deltaE, kNoiseFloor);
    const std::vector<double> nothing = {-1, -1};
    EXPECT_EQ(NoiseOfResidual(nothing).source, NoiseSource::kNone);
}

// Within the noise when the remaining 95th percentile is; else the patches beyond twice the
// noise, the worst first and at most five, by name and CMYK.
TEST(MeasuringNoiseTest, TheVerdictSaysStopOrNamesTheWorstPatches) {
    std::vector<ChartPatch> patches(100);
    std::vector<std::string> names(100);
    std::vector<double> remaining(100, 0.4);
    for (size_t i = 0; i < patches.size(); ++i) {
        patches[i].cmyk = {static_cast<double>(i), 0, 0, 10};
        names[i] = "P" + std::to_string(i);
    }
    ChartNoise repeats;
    repeats.source = NoiseSource::kRepeats;
    repeats.deltaE = 0.5;

    const ChartVerdict within = JudgeRemaining(repeats, remaining, patches, names);
    ASSERT_TRUE(within.judged);
    EXPECT_TRUE(within.withinNoise);
    EXPECT_TRUE(within.worst.empty());
    ASSERT_EQ(ChartVerdictLines(within).size(), 2u);
    EXPECT_EQ(ChartVerdictLines(within)[1], kWithinNoiseSentence);
    EXPECT_EQ(ChartVerdictLines(within)[1],
              "the remaining difference is within the measuring noise: another pass will not help");

    // Ten patches left far off: more than 5 % of the chart, beyond what the noise explains.
    for (size_t i = 0; i < 10; ++i) {
        remaining[10 * i + 3] = 1.5 + 0.1 * static_cast<double>(i);
    }
    remaining[50] = -1;               // not judged
    names[93] = "C 93 M 0 Y 0 K 10";  // a name that is only its CMYK is said once
    const ChartVerdict off = JudgeRemaining(repeats, remaining, patches, names);
    EXPECT_FALSE(off.withinNoise);
    ASSERT_EQ(off.worst.size(), kWorstPatchesNamed);
    EXPECT_EQ(off.worst[0].label, "C 93 M 0 Y 0 K 10");
    EXPECT_NEAR(off.worst[0].deltaE, 2.4, 1e-12);
    EXPECT_EQ(off.worst[1].label, "P83 (C 83 M 0 Y 0 K 10)");
    EXPECT_EQ(off.worst[4].patch, 53);
    const std::vector<std::string> lines = ChartVerdictLines(off);
    ASSERT_EQ(lines.size(), 2 + kWorstPatchesNamed);
    EXPECT_EQ(lines[0],
              "Measuring noise: 0.50 dE00 between two readings of one colour, from the files' "
              "repeated readings");
    EXPECT_EQ(lines[1],
              "the remaining difference is more than the measuring noise (95th percentile 2.00 "
              "dE00); measure these patches again:");
    EXPECT_EQ(lines[3], "  P83 (C 83 M 0 Y 0 K 10): 2.30 dE00");

    // Without repeats the same remaining tells its own noise, from its median (0.4).
    const ChartVerdict own = JudgeRemaining(ChartNoise{}, remaining, patches, {});
    EXPECT_EQ(own.noise.source, NoiseSource::kResidual);
    EXPECT_NEAR(own.noise.deltaE, 1.126 * 0.4, 1e-12);
    EXPECT_FALSE(own.withinNoise);
    EXPECT_EQ(own.worst[1].label, "C 83 M 0 Y 0 K 10");
    // A remaining that is all alike is within the noise it tells.
    const std::vector<double> flat(100, 0.4);
    EXPECT_TRUE(JudgeRemaining(ChartNoise{}, flat, patches, names).withinNoise);
}

}  // namespace
}  // namespace vellicor
