// The chart dialog's logic: files to patches, the adjusted printer in the printer's place,
// and OK refused until the files pair.

#include "measure/ChartSheet.h"

#include <gtest/gtest.h>

#include <memory>

#include "colour/DeltaE.h"
#include "engine/ChartAdjustAim.h"
#include "fixtures/TempDir.h"
#include "measure/CgatsFile.h"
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
