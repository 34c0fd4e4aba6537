// The report of a correction from the session, before anything is written, against the report
// of the files Generate Profile then writes.

#include "workflow/CorrectionReport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fixtures/ProfileGenerator.h"
#include "fixtures/TableBytes.h"
#include "fixtures/TempDir.h"
#include "work/ProfileTables.h"

namespace vellicor {
namespace {

using fixtures::TempDir;

std::string Generated(const TempDir& dir, fixtures::GeneratorOptions options = {}) {
    const std::string path = dir.File("printer.icc");
    EXPECT_TRUE(fixtures::WriteBytesToFile(path, fixtures::GenerateProfile(options)));
    return path;
}

std::unique_ptr<AdjustSession> SpotSession() {
    auto session = AdjustSession::Create();
    InitAdjustWork(&session->work);
    AdjustWork* work = &session->work;
    work->adjustMode = kModeSpot;
    work->spotCount = 2;
    // Row 2 is left empty: only complete rows are patches.
    const struct {
        size_t row;
        std::array<int32_t, 4> cmyk;
        std::array<double, 3> target;
        std::array<double, 3> printer;
    } rows[] = {{0, {0, 100, 100, 0}, {50, 60, 40}, {47, 57, 43}},
                {2, {100, 0, 0, 0}, {60, -30, -40}, {57, -33, -40}}};
    for (const auto& r : rows) {
        work->spotEntries[r.row].cmyk = r.cmyk;
        work->spotEntries[r.row].targetLab = r.target;
        work->spotEntries[r.row].printerLab = r.printer;
        session->spot.spotTargetMeasured[r.row] = 1;
        session->spot.spotPrinterMeasured[r.row] = 1;
        session->spot.spotCmykEntered[r.row] = 1;
    }
    return session;
}

TEST(CorrectionReportTest, ThePreviewReportsWhatGenerateProfileThenWrites) {
    for (const bool lut16 : {false, true}) {
        SCOPED_TRACE(lut16 ? "lut16" : "lut8");
        TempDir dir;
        fixtures::GeneratorOptions options;
        options.lut16Tables = lut16;
        const std::string input = Generated(dir, options);
        auto session = SpotSession();
        const ChooseProfileResult chosen = ChooseProfile(session.get(), input);
        ASSERT_TRUE(chosen.Succeeded());

        const std::vector<MeasuredPatch> patches = SessionPatches(*session);
        ASSERT_EQ(patches.size(), 2u);
        EXPECT_EQ(patches[1].name, "Spot 3");
        EXPECT_TRUE(patches[1].hasCmyk);
        EXPECT_EQ(patches[1].cmyk[0], 100);

        ProfileReport preview;
        Failure failure;
        ASSERT_EQ(ReportChosenProfile(session.get(), chosen, &preview, &failure), kOk)
            << failure.reason;
        // The preview wrote nothing into the working profile: the same choice generates the
        // same file as a choice without a preview.
        const std::string output = dir.File("adjusted.icc");
        ASSERT_EQ(GenerateProfile(&session->work, output), kOk);
        auto plain = SpotSession();
        ASSERT_TRUE(ChooseProfile(plain.get(), input).Succeeded());
        ASSERT_EQ(GenerateProfile(&plain->work, dir.File("plain.icc")), kOk);
        EXPECT_EQ(fixtures::LoadedTables(output), fixtures::LoadedTables(dir.File("plain.icc")));

        ProfileReport written;
        ASSERT_EQ(ReportProfileFiles(input, output, patches, &written, &failure), kOk)
            << failure.reason;
        EXPECT_EQ(preview.summary, written.summary);
        EXPECT_GT(preview.tables[1].change.nodesChanged, 0);
        EXPECT_LT(preview.patchMeanAfter, preview.patchMeanBefore / 2);
        for (size_t i = 0; i < preview.swatches.size(); ++i) {
            EXPECT_NEAR(preview.swatches[i].deltaE, written.swatches[i].deltaE, 1e-9)
                << preview.swatches[i].name;
        }
    }
}

TEST(CorrectionReportTest, AccuratePatchesHaveNoCmykAndQuickModeHasNone) {
    auto session = AdjustSession::Create();
    InitAdjustWork(&session->work);
    session->work.adjustMode = kModeAccurate;
    session->work.accurateTargetLab[1] = {55, 2, 3};
    session->work.accuratePrinterLab[1] = {53, 1, 4};
    session->accurate.accurateTargetMeasured[1] = 1;
    session->accurate.accuratePrinterMeasured[1] = 1;
    session->accurate.accurateTargetMeasured[0] = 1;  // without its printer colour
    const std::vector<MeasuredPatch> patches = SessionPatches(*session);
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(patches[0].name, "Patch 2");
    EXPECT_FALSE(patches[0].hasCmyk);
    EXPECT_EQ(patches[0].printer.l, 53);
    session->work.adjustMode = kModeQuick;
    EXPECT_TRUE(SessionPatches(*session).empty());
}

TEST(CorrectionReportTest, FilesThatAreNotOriginalAndAdjustedAreRefused) {
    TempDir dir;
    const std::string nine = Generated(dir);
    fixtures::GeneratorOptions eleven;
    eleven.gridPoints = 11;
    const std::string other = dir.File("eleven.icc");
    ASSERT_TRUE(fixtures::WriteBytesToFile(other, fixtures::GenerateProfile(eleven)));
    ProfileReport report;
    Failure failure;
    EXPECT_EQ(ReportProfileFiles(nine, other, {}, &report, &failure), kReportTablesDiffer);
    EXPECT_EQ(failure.status, kReportTablesDiffer);
    EXPECT_EQ(failure.reason, "A2B0 is not the same table in both profiles");
    EXPECT_EQ(ReportProfileFiles(nine, dir.File("missing.icc"), {}, &report, &failure),
              kProfileCannotOpen);
    EXPECT_EQ(failure.status, kProfileCannotOpen);
    EXPECT_NE(failure.reason.find("missing.icc"), std::string::npos);
}

}  // namespace
}  // namespace vellicor
