// The import picker over real files and the sheets it fills: the first choice is the command
// line's, the dialog's rows bound the choice, and the chosen pairs land in the grid as if
// measured.

#include "measure/PatchPicker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../instrument/SimulatorFixture.h"
#include "CgatsTestSupport.h"
#include "MeasureTestSupport.h"
#include "measure/AccurateSheet.h"
#include "measure/SpotSheet.h"

namespace vellicor {
namespace {

// Must exceed kSpotRows, or a full sheet would leave no unchosen pair for the search below to
// find. It must also reach kAccurateRows, since the accurate test expects the picker to fill all
// of its rows.
constexpr int kPatches = 14;

// A chart of kPatches patches; the printer drifts from the target by a different amount for
// each patch, the adjusted printer by a tenth of it.
std::string Chart(double drift) {
    std::vector<std::string> rows;
    // CMYK stays within 0..100 and L above 0 up to the last patch: at i = 13 cyan is 91 and L is
    // 92 - 71.5 = 20.5. The CMYK values are whole, so rounding them to percent loses nothing.
    for (int i = 0; i < kPatches; ++i) {
        // The factor runs 0, 2, 4, 1, 3 and repeats, so patches 0, 5 and 10 have no drift at all.
        // With drift 2.0, patch 1 shifts by 4: a goes from -16 to -12 and b from 26.5 to 22.5,
        // with L unchanged.
        const double shift = drift * ((i * 7) % 5);
        rows.push_back("P" + std::to_string(i) + " " + std::to_string(i * 7) + " " +
                       std::to_string((i * 13) % 100) + " " + std::to_string((i * 29) % 100) + " " +
                       std::to_string(i % 3 * 10) + " " + std::to_string(92.0 - 5.5 * i) + " " +
                       std::to_string(-20.0 + 4.0 * i + shift) + " " +
                       std::to_string(30.0 - 3.5 * i - shift));
    }
    return CgatsText("SAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K LAB_L LAB_A LAB_B", rows);
}

class PatchPickerTest : public SimulatorFixture {
  protected:
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete on disk before a test loads them.
    void SetUp() override {
        SimulatorFixture::SetUp();
        std::ofstream(target_) << Chart(0.0);
        std::ofstream(printer_) << Chart(2.0);
        std::ofstream(adjusted_) << Chart(0.2);
    }

    // Declared before the paths because their initialisers call folder_.File, and members are
    // initialised in declaration order.
    TestFolder folder_;
    std::string target_ = folder_.File("target.txt");
    std::string printer_ = folder_.File("printer.txt");
    std::string adjusted_ = folder_.File("adjusted.ti3");
    std::unique_ptr<AdjustWork> work_ = std::make_unique<AdjustWork>();
    MeasurementRecord record_;
};

TEST_F(PatchPickerTest, TheFirstChoiceIsTheCommandLinesAndTheRowsBoundIt) {
    PatchPicker picker(kModeSpot, kSpotRows);
    ASSERT_EQ(picker.Load(target_, printer_, ""), 0) << picker.Reason();
    ASSERT_EQ(picker.PairCount(), kPatches);

    // The same choice made without the picker: ImportMeasurements gets the same files and asks for
    // kSpotRows rows, and its report lists the pairs it took. It fills a scratch record, so work_
    // stays untouched.
    MeasurementImport request;
    request.mode = kModeSpot;
    request.targetPath = target_;
    request.printerPath = printer_;
    request.rows = RowRequest{RowRequest::Kind::kCount, kSpotRows};
    MeasurementImportReport report;
    auto scratch = std::make_unique<AdjustWork>();
    ASSERT_EQ(ImportMeasurements(scratch.get(), request, &report), 0) << report.reason;
    EXPECT_EQ(picker.ChosenPairs(), report.rows);
    EXPECT_EQ(picker.ChosenCount(), static_cast<int32_t>(report.rows.size()));
    EXPECT_NE(picker.Summary().find(std::to_string(kPatches) + " pairs by SAMPLE_ID"),
              std::string::npos)
        << picker.Summary();

    // The patch with no drift (index 0) differs least and a full sheet takes no more.
    EXPECT_EQ(picker.Text(0, PickerColumn::kPatch), "P0");
    EXPECT_EQ(picker.Text(0, PickerColumn::kDeltaE), "0.00");
    EXPECT_GT(picker.DeltaE(1), 1.0);
    // The first choice may hold fewer than kSpotRows pairs, because spot rows must lie apart. Each
    // pass adds the lowest unchosen pair until the sheet is full.
    while (picker.ChosenCount() < kSpotRows) {
        for (int32_t pair = 0; pair < picker.PairCount(); ++pair) {
            if (!picker.Chosen(pair)) {
                ASSERT_TRUE(picker.SetChosen(pair, true));
                break;
            }
        }
    }
    const std::vector<int32_t> full = picker.ChosenPairs();
    int32_t unchosen = 0;
    while (picker.Chosen(unchosen)) {
        ++unchosen;
    }
    // A full sheet refuses one more pair and keeps its choice; giving up one pair makes room for
    // the same index.
    EXPECT_FALSE(picker.SetChosen(unchosen, true));
    EXPECT_EQ(picker.ChosenPairs(), full);
    ASSERT_TRUE(picker.SetChosen(full.front(), false));
    EXPECT_TRUE(picker.SetChosen(unchosen, true));
    // Pairs are numbered 0 to 13, so 14 is one past the end.
    EXPECT_FALSE(picker.SetChosen(kPatches, true));
    const std::vector<int32_t> changed = picker.ChosenPairs();
    // The pairs come back in ascending order, although the last one was added after the others.
    EXPECT_TRUE(std::is_sorted(changed.begin(), changed.end()));
    EXPECT_EQ(changed.size(), full.size());

    // A file that cannot be read leaves an empty list and names the file.
    EXPECT_NE(picker.Load(target_, folder_.File("missing.ti3"), ""), 0);
    // The pairs of the earlier successful load are dropped too.
    EXPECT_EQ(picker.PairCount(), 0);
    EXPECT_NE(picker.Reason().find("missing.ti3"), std::string::npos) << picker.Reason();
}

TEST_F(PatchPickerTest, ChosenPairsFillTheSpotGridAndItsCmykFields) {
    SpotSheetState state;
    SpotSheet sheet(*work_, state, record_);
    ASSERT_EQ(sheet.Open().end, SheetEnd::kStay);
    PatchPicker picker(kModeSpot, kSpotRows);
    ASSERT_EQ(picker.Load(target_, printer_, ""), 0) << picker.Reason();
    for (int32_t pair = 0; pair < picker.PairCount(); ++pair) {
        ASSERT_TRUE(picker.SetChosen(pair, pair == 3 || pair == 9 || pair == 11));
    }
    const SheetAction action = sheet.ImportRows(picker);
    EXPECT_EQ(action.message, "");
    EXPECT_TRUE(action.refreshCmykFields);
    EXPECT_FALSE(sheet.UseAdjusted());
    EXPECT_EQ(work_->spotCount, 3);
    const std::vector<int32_t> chosen = {3, 9, 11};
    for (int32_t row = 0; row < kSpotRows; ++row) {
        SCOPED_TRACE(row);
        const bool filled = row < 3;
        EXPECT_EQ(sheet.Measured(sheet.Cell(kTargetColumn, row)), filled);
        EXPECT_EQ(sheet.Measured(sheet.Cell(kPrinterColumn, row)), filled);
        EXPECT_FALSE(sheet.Measured(sheet.Cell(kAdjustedColumn, row)));
        if (!filled) {
            EXPECT_EQ(sheet.CmykText(row, 0), "");
            continue;
        }
        const MeasurementPair& pair = picker.Pairs()[static_cast<size_t>(chosen[row])];
        for (int32_t channel = 0; channel < kCmykChannels; ++channel) {
            EXPECT_EQ(sheet.CmykText(row, channel),
                      std::to_string(std::lround(pair.cmyk[static_cast<size_t>(channel)])));
        }
        ExpectLabNear(work_->spotEntries[static_cast<size_t>(row)].printerLab, pair.printer, 1e-4);
    }
    // Export writes the rows OK would keep, each column's file named from the one name asked.
    ScriptedFileDialogs cancelled;
    EXPECT_EQ(sheet.ExportCgats(&cancelled).message, "");
    EXPECT_EQ(cancelled.requests.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(folder_.File("Vellicor Target.ti3")));
    ScriptedFileDialogs exported;
    exported.answers = {folder_.File("t.ti3")};
    EXPECT_EQ(sheet.ExportCgats(&exported).message, "");
    ASSERT_EQ(exported.requests.size(), 1u);
    EXPECT_EQ(exported.requests[0].initialName, "Vellicor.ti3");
    EXPECT_TRUE(std::filesystem::exists(folder_.File("t Target.ti3")));
    EXPECT_FALSE(std::filesystem::exists(folder_.File("t Adjusted.ti3")));
    const CgatsData printer = ReadCgatsOk(folder_.File("t Printer.ti3"));
    ASSERT_EQ(printer.patches.size(), 3u);
    for (size_t row = 0; row < 3; ++row) {
        const MeasurementPair& pair = picker.Pairs()[static_cast<size_t>(chosen[row])];
        ExpectLabNear(printer.patches[row].lab, pair.printer, 1e-3);
        for (size_t channel = 0; channel < 4; ++channel) {
            EXPECT_EQ(printer.patches[row].cmyk[channel], std::round(pair.cmyk[channel]));
        }
    }

    // As if measured: OK accepts the rows and saves them.
    ScriptedFileDialogs dialogs;
    dialogs.answers.push_back(folder_.File("saved.txt"));
    EXPECT_EQ(sheet.Ok(&dialogs).end, SheetEnd::kOk);
}

TEST_F(PatchPickerTest, AnAdjustedFileFillsTheThirdAccurateColumn) {
    AccurateSheetState state;
    AccurateSheet sheet(*work_, state, record_);
    ASSERT_EQ(sheet.Open().end, SheetEnd::kStay);
    PatchPicker picker(kModeAccurate, kAccurateRows);
    ASSERT_EQ(picker.Load(target_, printer_, adjusted_), 0) << picker.Reason();
    EXPECT_EQ(picker.ChosenCount(), kAccurateRows);
    EXPECT_FALSE(picker.Text(0, PickerColumn::kAdjusted).empty());

    // A picker of the other mode is not this sheet's.
    PatchPicker spot(kModeSpot, kSpotRows);
    ASSERT_EQ(spot.Load(target_, printer_, ""), 0);
    // The spot picker loaded without error, yet the accurate sheet refuses it and leaves its grid
    // empty.
    EXPECT_EQ(sheet.ImportRows(spot).message, kLessPointsMessage);
    EXPECT_FALSE(sheet.Measured(sheet.Cell(kTargetColumn, 0)));

    const SheetAction action = sheet.ImportRows(picker);
    EXPECT_EQ(action.message, "");
    EXPECT_TRUE(sheet.UseAdjusted());
    EXPECT_EQ(work_->accurateAdjustedCount, kAccurateRows);
    for (int32_t row = 0; row < kAccurateRows; ++row) {
        for (int32_t column = 0; column < kSheetColumns; ++column) {
            EXPECT_TRUE(sheet.Measured(sheet.Cell(column, row)));
            EXPECT_TRUE(action.Repaints(sheet.Cell(column, row)));
        }
    }
}

}  // namespace
}  // namespace vellicor
