// The chart dialog's logic: files to patches, the adjusted printer in the printer's place,
// and OK refused until the files pair.

#include "measure/ChartSheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "colour/DeltaE.h"
#include "engine/ChartAdjustAim.h"
#include "fixtures/TempDir.h"
#include "measure/CgatsFile.h"
#include "measure/MeasuringNoise.h"
#include "measure/SheetInteraction.h"

namespace vellicor {
namespace {

std::string Write(const fixtures::TempDir& dir, const std::string& name, double lightness) {
    CgatsExport content;
    for (int i = 0; i < 5; ++i) {
        CgatsPatch patch;
        patch.id = "P" + std::to_string(i);
        patch.cmyk = {20.0 * i, 0, 10, 5};
        patch.lab = {lightness - 5.0 * i, 1, 2};
        content.patches.push_back(patch);
    }
    const std::string path = dir.File(name);
    EXPECT_EQ(WriteCgatsFile(path, content), 0);
    return path;
}

// The five patches of Write, each read twice `spread[i]` L* apart around the same colour where
// spread[i] is not 0 (the repeated id makes the files pair by CMYK), or once.
std::string WriteRepeats(const fixtures::TempDir& dir, const std::string& name, double lightness,
                         const std::array<double, 5>& spread) {
    CgatsExport content;
    for (int i = 0; i < 5; ++i) {
        const size_t at = static_cast<size_t>(i);
        for (const double side :
             spread[at] > 0 ? std::vector<double>{-0.5, 0.5} : std::vector<double>{0.0}) {
            CgatsPatch patch;
            patch.id = "P" + std::to_string(i);
            patch.cmyk = {20.0 * i, 0, 10, 5};
            patch.lab = {lightness - 5.0 * i + side * spread[at], 1, 2};
            content.patches.push_back(patch);
        }
    }
    const std::string path = dir.File(name);
    EXPECT_EQ(WriteCgatsFile(path, content), 0);
    return path;
}

// Readings of one patch that agree are averaged and their spread said; readings far apart are
// refused with both values and their lines, and OK with them.
TEST(ChartSheetTest, RepeatsAreAveragedWhenTheyAgreeAndRefusedWhenFarApart) {
    fixtures::TempDir dir;
    auto work = std::make_unique<AdjustWork>();
    InitAdjustWork(work.get());
    ChartSheet sheet;
    sheet.SetAim(kChartAimRelative);
    sheet.SetPath(ChartFile::kTarget, WriteRepeats(dir, "target.ti3", 90, {0, 0.4, 0, 0, 0.6}));
    sheet.SetPath(ChartFile::kPrinter, Write(dir, "printer.ti3", 88));
    ASSERT_TRUE(sheet.Ready()) << sheet.Summary()[1];
    const std::vector<std::string> summary = sheet.Summary();
    EXPECT_EQ(summary.front(), "5 patches paired by CMYK (the target file repeats SAMPLE_ID 'P1')");
    const auto has = [&](const std::string& text) {
        return std::any_of(summary.begin(), summary.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    };
    EXPECT_TRUE(
        has("Repeated readings: target: 2 patches read more than once (4 readings), dE00 "
            "from their mean 0."));
    EXPECT_TRUE(has("Measuring noise: 0."));
    EXPECT_TRUE(has("dE00 between two readings of one colour, from the files' repeated readings"));
    ASSERT_EQ(sheet.Commit(work.get()), 0);
    ASSERT_EQ(work->chartMeasured.size(), 5u);
    EXPECT_NEAR(work->chartMeasured[1].targetLab[0], 85.0, 1e-9);
    EXPECT_NEAR(work->chartMeasured[4].targetLab[0], 70.0, 1e-9);
    EXPECT_EQ(work->chartRepeatedPatches, 2);
    EXPECT_GT(work->chartRepeatNoise, kNoiseFloor);
    EXPECT_EQ(work->chartPatchNames[1], "P1");

    // Three L* apart at L* 75 is about 2.3 dE00: refused, naming both readings.
    sheet.SetPath(ChartFile::kTarget, WriteRepeats(dir, "far.ti3", 90, {0, 0, 0, 3.0, 0}));
    EXPECT_FALSE(sheet.Ready());
    EXPECT_FALSE(sheet.CanCommit());
    ASSERT_EQ(sheet.Summary().size(), 2u);
    EXPECT_EQ(sheet.Summary()[0], kReadErrorMessage);
    EXPECT_NE(sheet.Summary()[1].find("far.ti3: C 60 M 0 Y 10 K 5 is read 2 times, far apart: L* "
                                      "73.5 a* 1.0 b* 2.0 (line "),
              std::string::npos)
        << sheet.Summary()[1];
    EXPECT_NE(sheet.Summary()[1].find(") and L* 76.5 a* 1.0 b* 2.0 (line "), std::string::npos)
        << sheet.Summary()[1];
    EXPECT_EQ(sheet.Commit(work.get()), kCorrectionRejected);
}

// Papers 1.26 dE00 apart differ when the files tell no noise, or a small one (the tolerance
// keeps its floor); repeats that tell a larger noise widen the tolerance, and the same papers
// are then one paper measured twice.
TEST(ChartSheetTest, ThePapersToleranceFollowsTheMeasuringNoise) {
    fixtures::TempDir dir;
    struct Case {
        const char* name;
        std::array<double, 5> spread;
        bool needsAim;
    };
    const std::vector<Case> cases = {
        {"no repeats", {0, 0, 0, 0, 0}, true},
        {"small noise", {0, 0.2, 0.2, 0.2, 0.2}, true},
        {"large noise", {0, 1.6, 1.6, 1.6, 1.6}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartSheet sheet;
        const std::string name = c.name;
        sheet.SetPath(ChartFile::kTarget, WriteRepeats(dir, name + " target.ti3", 90, c.spread));
        sheet.SetPath(ChartFile::kPrinter, WriteRepeats(dir, name + " printer.ti3", 88, c.spread));
        ASSERT_TRUE(sheet.Ready()) << sheet.Summary()[1];
        const ChartPapers& papers = sheet.Report().papers;
        EXPECT_NEAR(papers.difference, 1.26, 0.01);
        EXPECT_EQ(sheet.NeedsAim(), c.needsAim);
        EXPECT_EQ(sheet.CanCommit(), !c.needsAim);
        const double noise = sheet.Report().noise.deltaE;
        EXPECT_DOUBLE_EQ(papers.tolerance, std::max(kPaperTolerance, kWithinNoise * noise));
        EXPECT_EQ(papers.tolerance > kPaperTolerance, !c.needsAim);
        EXPECT_EQ(sheet.Summary()[1].find("(up to ") != std::string::npos, !c.needsAim)
            << sheet.Summary()[1];
    }
}

TEST(ChartSheetTest, FilesBecomePatchesWithTheAdjustedPrinterInThePrintersPlace) {
    fixtures::TempDir dir;
    auto work = std::make_unique<AdjustWork>();
    InitAdjustWork(work.get());
    ChartSheet sheet;
    EXPECT_FALSE(sheet.Ready());
    EXPECT_EQ(sheet.Commit(work.get()), kCorrectionRejected);
    EXPECT_EQ(work->adjustMode, kModeQuick);

    sheet.SetPath(ChartFile::kTarget, Write(dir, "target.ti3", 90));
    EXPECT_FALSE(sheet.Ready());
    sheet.SetPath(ChartFile::kPrinter, Write(dir, "printer.ti3", 88));
    ASSERT_TRUE(sheet.Ready());
    EXPECT_EQ(sheet.Summary().front(), "5 patches paired by SAMPLE_ID");
    double mean = 0;
    for (int i = 0; i < 5; ++i) {
        mean += DeltaE2000({90.0 - 5 * i, 1, 2}, {88.0 - 5 * i, 1, 2}) / 5;
    }
    EXPECT_NEAR(sheet.Report().printer.mean, mean, 1e-9);
    // No CMYK 0/0/0/0 on this chart: the lightest patch is the paper, and the two papers
    // differ by more than the measuring noise, so that an aim must be chosen.
    EXPECT_EQ(sheet.Summary()[1],
              "Paper (the lightest patch): target L* 90.0 a* 1.0 b* 2.0, printer L* 88.0 a* 1.0 "
              "b* 2.0; they differ by 1.26 dE00");
    EXPECT_NE(sheet.Summary()[2].find("The target's paper and the printer's differ by 1.3 dE00; "
                                      "choose the aim: relative"),
              std::string::npos)
        << sheet.Summary()[2];
    EXPECT_TRUE(sheet.NeedsAim());
    EXPECT_FALSE(sheet.CanCommit());
    EXPECT_EQ(sheet.Commit(work.get()), kChartAimMissing);
    EXPECT_EQ(work->adjustMode, kModeQuick);
    sheet.SetAim(kChartAimRelative);
    EXPECT_TRUE(sheet.CanCommit());
    EXPECT_EQ(sheet.Summary()[2].find("choose the aim"), std::string::npos);
    ASSERT_EQ(sheet.Commit(work.get()), 0);
    EXPECT_EQ(work->chartAim, kChartAimRelative);
    EXPECT_DOUBLE_EQ(work->chartPapers[1][0], 88.0);
    EXPECT_EQ(work->adjustMode, kModeChart);
    ASSERT_EQ(work->chartPatches.size(), 5u);
    EXPECT_DOUBLE_EQ(work->chartPatches[1].printerLab[0], 83.0);
    EXPECT_DOUBLE_EQ(work->chartPatches[1].targetLab[0], 85.0);
    EXPECT_DOUBLE_EQ(work->chartPatches[1].cmyk[0], 20.0);

    // Each paper becomes white in the relative aim, and every patch follows its own paper.
    AimChartPatches(work.get());
    ASSERT_EQ(work->chartPatches.size(), 5u);
    for (const auto& lab : {work->chartPatches[0].targetLab, work->chartPatches[0].printerLab}) {
        EXPECT_NEAR(lab[0], 100.0, 1e-9);
        EXPECT_NEAR(lab[1], 0.0, 1e-9);
        EXPECT_NEAR(lab[2], 0.0, 1e-9);
    }
    EXPECT_GT(work->chartPatches[1].printerLab[0], 83.0 + 1.0);
    EXPECT_DOUBLE_EQ(work->chartMeasured[1].printerLab[0], 83.0);

    // The adjusted printer's paper is the one the correction starts from: within the noise of
    // the target's, so that the files need no aim.
    sheet.SetAim(kChartAimAsMeasured);
    sheet.SetPath(ChartFile::kAdjusted, Write(dir, "adjusted.ti3", 89.5));
    ASSERT_TRUE(sheet.Ready());
    EXPECT_FALSE(sheet.NeedsAim());
    EXPECT_NE(sheet.Summary()[1].find("adjusted printer L* 89.5 a* 1.0 b* 2.0; they differ by "
                                      "0.31 dE00, within the measuring noise"),
              std::string::npos)
        << sheet.Summary()[1];
    ASSERT_EQ(sheet.Commit(work.get()), 0);
    EXPECT_DOUBLE_EQ(work->chartPatches[1].printerLab[0], 84.5);
    EXPECT_EQ(sheet.Summary().back(), "The correction starts from Printer(Adjusted).");

    // A printer file that cannot be read: said, and OK refused.
    sheet.SetPath(ChartFile::kPrinter, dir.File("missing.ti3"));
    EXPECT_FALSE(sheet.Ready());
    ASSERT_EQ(sheet.Summary().size(), 2u);
    EXPECT_EQ(sheet.Summary()[0], kReadErrorMessage);
    EXPECT_NE(sheet.Summary()[1].find("missing.ti3"), std::string::npos);
    EXPECT_EQ(sheet.Commit(work.get()), kCorrectionRejected);
}

}  // namespace
}  // namespace vellicor
