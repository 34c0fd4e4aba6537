// Target, printer and adjusted files into the record in one call: what a record exported as
// .ti3 holds comes back into a fresh record; a refusal names its file and leaves the record.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CgatsTestSupport.h"
#include "MeasureTestSupport.h"
#include "measure/CgatsFile.h"
#include "measure/MeasurementImport.h"
#include "work/AdjustWork.h"

namespace vellicor {
namespace {

struct Exported {
    std::string target;
    std::string printer;
    std::string adjusted;
};

Exported Export(const AdjustWork& work, const TestFolder& folder) {
    const MeasurementFileSection section = RecordPointRevSection(work);
    Exported files{folder.File("target.ti3"), folder.File("printer.ti3"),
                   folder.File("adjusted.ti3")};
    const std::vector<std::pair<MeasurementColumn, std::string>> columns = {
        {MeasurementColumn::kTarget, files.target},
        {MeasurementColumn::kPrinter, files.printer},
        {MeasurementColumn::kAdjusted, files.adjusted}};
    for (const auto& [column, path] : columns) {
        CgatsExport content;
        std::string reason;
        EXPECT_TRUE(CgatsExportFromPointRev(work, section.rows, column, &content, &reason));
        Failure failure;
        EXPECT_EQ(WriteCgatsFile(path, content, &failure), 0) << failure.reason;
    }
    return files;
}

void ExpectNear(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(a[i], b[i], 5e-5);
    }
}

TEST(MeasurementImportTest, AnExportedRecordComesBackIntoAFreshOne) {
    const auto original = MeasuredRecord();
    TestFolder folder;
    const Exported files = Export(*original, folder);

    auto work = std::make_unique<AdjustWork>();
    MeasurementImport request;
    request.mode = kModeSpot;
    request.targetPath = files.target;
    request.printerPath = files.printer;
    request.adjustedPath = files.adjusted;
    MeasurementImportReport report;
    ASSERT_EQ(ImportMeasurements(work.get(), request, &report), 0) << report.reason;
    EXPECT_TRUE(report.pairing.byId);
    EXPECT_EQ(report.pairs, 10);
    EXPECT_EQ(report.rows.size(), 10u);
    EXPECT_EQ(report.stored.pointRevN, 2);
    EXPECT_EQ(report.stored.pointRevK, 10);
    EXPECT_EQ(work->spotCount, 10);
    EXPECT_EQ(work->spotAdjustedCount, 10);
    for (size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(work->spotEntries[i].cmyk, original->spotEntries[i].cmyk);
        ExpectNear(work->spotEntries[i].targetLab, original->spotEntries[i].targetLab);
        ExpectNear(work->spotEntries[i].printerLab, original->spotEntries[i].printerLab);
        ExpectNear(work->spotEntries[i].adjustedLab, original->spotEntries[i].adjustedLab);
    }

    // The same files for accurate mode, first pass, five rows chosen.
    request.mode = kModeAccurate;
    request.adjustedPath.clear();
    request.rows = RowRequest{RowRequest::Kind::kCount, 5};
    ASSERT_EQ(ImportMeasurements(work.get(), request, &report), 0) << report.reason;
    EXPECT_EQ(report.rows.size(), 5u);
    EXPECT_EQ(work->accuratePatchCount, 5);
    EXPECT_EQ(work->accurateAdjustedCount, 0);
    EXPECT_EQ(report.stored.labRevN, 1);
    const auto first = static_cast<size_t>(report.rows[0]);
    EXPECT_NEAR(work->accurateTargetLab[0][0], original->spotEntries[first].targetLab[0], 1e-4);
}

TEST(MeasurementImportTest, ARefusalNamesItsFileAndLeavesTheRecord) {
    const auto original = MeasuredRecord();
    TestFolder folder;
    const Exported files = Export(*original, folder);
    const std::string broken =
        folder.Write("broken.ti3", "CTI3\nNUMBER_OF_FIELDS 8\nBEGIN_DATA_FORMAT\nSAMPLE_ID\n");
    const std::string other =
        folder.Write("other.ti3",
                     "CTI3\nNUMBER_OF_FIELDS 8\nBEGIN_DATA_FORMAT\nSAMPLE_ID CMYK_C CMYK_M "
                     "CMYK_Y CMYK_K LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS 1\n"
                     "BEGIN_DATA\n1 1 2 3 4 50 0 0\nEND_DATA\n");
    struct Case {
        const char* name;
        std::string printer;
        std::string adjusted;
        int32_t mode;
        int32_t status;
        std::string cause;
    };
    const std::vector<Case> cases = {
        {"PrinterMissing", folder.File("none.ti3"), "", kModeSpot, kDataFileCannotOpen,
         folder.File("none.ti3") + ": cannot open"},
        {"AdjustedRefused", files.printer, broken, kModeSpot, kDataFileInvalid, broken + ", line "},
        {"NothingPairs", other, "", kModeAccurate, kPatchPairingRefused, "SAMPLE_ID '1' is"},
        {"QuickMode", files.printer, "", kModeQuick, kRowSelectionRefused, "accurate or spot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto work = std::make_unique<AdjustWork>();
        work->spotCount = 3;
        work->accuratePatchCount = 2;
        work->spotEntries[0].cmyk = {9, 9, 9, 9};
        MeasurementImport request;
        request.mode = c.mode;
        request.targetPath = files.target;
        request.printerPath = c.printer;
        request.adjustedPath = c.adjusted;
        MeasurementImportReport report;
        EXPECT_EQ(ImportMeasurements(work.get(), request, &report), c.status);
        EXPECT_NE(report.reason.find(c.cause), std::string::npos) << report.reason;
        EXPECT_EQ(work->spotCount, 3);
        EXPECT_EQ(work->accuratePatchCount, 2);
        EXPECT_EQ(work->spotEntries[0].cmyk, (std::array<int32_t, 4>{9, 9, 9, 9}));
    }
}

}  // namespace
}  // namespace vellicor
