#include "measure/AccurateSheet.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "../instrument/SimulatorFixture.h"
#include "MeasureTestSupport.h"
#include "instrument/InstrumentControl.h"

namespace vellicor {
namespace {

using C = InstrumentCall;
using Lab = std::array<float, 3>;

Lab TargetLab(int row) {
    return {40.0f + row, 1.0f, 2.0f};
}
Lab PrinterLab(int row) {
    return {30.0f + row, 3.0f, 4.0f};
}
Lab AdjustedLab(int row) {
    return {20.0f + row, 5.0f, 6.0f};
}

class AccurateSheetTest : public SimulatorFixture {
  protected:
    void SetUp() override {
        SimulatorFixture::SetUp();
        const SheetAction opened = sheet_.Open();
        ASSERT_EQ(opened.end, SheetEnd::kStay);
        ASSERT_EQ(opened.timer, SheetTimer::kStart);
    }

    SheetAction Measure(float l, float a, float b) {
        sim_->QueueReadingLab(l, a, b);
        sim_->PressButton();
        return sheet_.Tick();
    }

    // Each row names the columns it holds: "T", "P", "A".
    void SetGrid(const std::vector<std::string>& rows, bool useAdjusted) {
        for (size_t r = 0; r < rows.size(); ++r) {
            const int row = static_cast<int>(r);
            state_.accurateTargetMeasured[r] = rows[r].find('T') != std::string::npos;
            state_.accuratePrinterMeasured[r] = rows[r].find('P') != std::string::npos;
            state_.accurateAdjustedMeasured[r] = rows[r].find('A') != std::string::npos;
            work_->accurateTargetLab[r] = TargetLab(row);
            work_->accuratePrinterLab[r] = PrinterLab(row);
            work_->accurateAdjustedLab[r] = AdjustedLab(row);
        }
        state_.accurateUseAdjusted = useAdjusted ? 1 : 0;
    }

    std::vector<int32_t> Flags(const std::array<int32_t, kSheetRows>& flags) const {
        return {flags[0], flags[1], flags[2]};
    }

    std::unique_ptr<AdjustWork> work_ = std::make_unique<AdjustWork>();
    AccurateSheetState state_;
    MeasurementRecord record_;
    AccurateSheet sheet_{*work_, state_, record_};
    TestFolder folder_;
    ScriptedFileDialogs dialogs_;
};

TEST_F(AccurateSheetTest, OpeningResetsFlagsCountsAndParametersButKeepsTheLabRows) {
    SetGrid({"TPA", "TP", ""}, true);
    work_->accurateTargetCount = work_->accuratePatchCount = 2;
    work_->accurateDeltaA = 3.0f;
    work_->accurateLightBandLowByte = 9;
    work_->adjustMode = kModeQuick;
    state_.accurateSelectedCell = 4;

    sheet_.Open();
    EXPECT_EQ(work_->adjustMode, kModeAccurate);
    EXPECT_EQ(Flags(state_.accurateTargetMeasured), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(Flags(state_.accurateAdjustedMeasured), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(state_.accurateUseAdjusted, 0);
    EXPECT_EQ(state_.accurateSelectedCell, 0);
    EXPECT_EQ(work_->accurateTargetCount, 0);
    EXPECT_EQ(work_->accuratePatchCount, 0);
    EXPECT_EQ(work_->accurateDeltaA, 0.0f);
    EXPECT_EQ(work_->accurateLightBandHigh, 100.0f);
    EXPECT_EQ(work_->accurateLightBandHighByte, 255);
    EXPECT_EQ(work_->accurateLightBandLowByte, 0);
    EXPECT_EQ(work_->accurateTargetLab[0], TargetLab(0));
}

class AccurateSheetOpenFailureTest : public AccurateSheetTest,
                                     public ::testing::WithParamInterface<C> {};

TEST_P(AccurateSheetOpenFailureTest, EndsCancelledWithTheInstrumentClosed) {
    InstrumentClose();
    sim_->ClearCalls();
    sim_->FailNext(GetParam(), 2);
    const SheetAction action = sheet_.Open();
    EXPECT_EQ(action.message, kDeviceErrorMessage);
    EXPECT_EQ(action.end, SheetEnd::kCancel);
    EXPECT_NE(action.timer, SheetTimer::kStart);
    EXPECT_FALSE(sim_->IsOpen());
    // Later steps are not attempted.
    if (GetParam() == C::kOpen) {
        EXPECT_EQ(sim_->CallCount(C::kSetReflMesMode), 0);
    }
    EXPECT_EQ(sim_->CallCount(C::kSetWhitePoint), 0);
}

INSTANTIATE_TEST_SUITE_P(EachStep, AccurateSheetOpenFailureTest,
                         ::testing::Values(C::kOpen, C::kSetReflMesMode, C::kSetMesData),
                         [](const auto& info) {
                             return std::string(InstrumentCallName(info.param));
                         });

TEST_F(AccurateSheetTest, TheSelectionWalksTargetThenPrinterAndBack) {
    std::vector<int32_t> selections;
    for (int i = 0; i < 6; ++i) {
        const int32_t cell = sheet_.SelectedCell();
        const SheetAction action = Measure(50.0f + i, -10.0f, 20.0f);
        EXPECT_EQ(action.measuredCell, cell);
        EXPECT_TRUE(action.Repaints(cell));
        EXPECT_TRUE(action.redrawFrames);
        selections.push_back(sheet_.SelectedCell());
    }
    EXPECT_EQ(selections, (std::vector<int32_t>{1, 2, 3, 4, 5, 0}));
    EXPECT_EQ(work_->accurateTargetCount, 3);
    EXPECT_EQ(work_->accuratePrinterCount, 3);
    EXPECT_EQ(Flags(state_.accuratePrinterMeasured), (std::vector<int32_t>{1, 1, 1}));
    EXPECT_NEAR(work_->accurateTargetLab[1][0], 51.0f, 1e-3);
    EXPECT_NEAR(work_->accuratePrinterLab[2][0], 55.0f, 1e-3);
    EXPECT_NEAR(work_->accuratePrinterLab[2][1], -10.0f, 1e-3);
    EXPECT_NEAR(work_->accuratePrinterLab[2][2], 20.0f, 1e-3);
}

TEST_F(AccurateSheetTest, TheThirdColumnWrapsWithinItself) {
    sheet_.ToggleUseAdjusted();
    ASSERT_EQ(sheet_.SelectedCell(), 6);
    std::vector<int32_t> selections;
    for (int i = 0; i < 3; ++i) {
        Measure(50.0f, 0.0f, 0.0f);
        selections.push_back(sheet_.SelectedCell());
    }
    EXPECT_EQ(selections, (std::vector<int32_t>{7, 8, 6}));
    EXPECT_EQ(work_->accurateAdjustedCount, 3);
}

TEST_F(AccurateSheetTest, MeasuringOnlyTheThirdTargetCountsThreeAndIsNotEnoughForOk) {
    sheet_.Click(kTargetColumn, 2);
    Measure(50.0f, 0.0f, 0.0f);
    EXPECT_EQ(work_->accurateTargetCount, 3);
    dialogs_.answers.push_back(folder_.File("data.txt"));
    EXPECT_EQ(sheet_.Ok(&dialogs_).message, kLessPointsMessage);
}

TEST_F(AccurateSheetTest, AFailedOrUnreadableMeasurementStoresNothing) {
    sim_->FailNext(C::kMeasure, 5);
    sim_->PressButton();
    ::testing::internal::CaptureStdout();
    SheetAction action = sheet_.Tick();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(action.message, kDeviceErrorMessage);

    sim_->QueueReadingXyz(std::numeric_limits<float>::quiet_NaN(), 0.5f, 0.5f);
    sim_->PressButton();
    action = sheet_.Tick();
    EXPECT_EQ(action.message, kDeviceErrorMessage);

    EXPECT_EQ(sheet_.SelectedCell(), 0);
    EXPECT_EQ(state_.accurateTargetMeasured[0], 0);
    EXPECT_EQ(work_->accurateTargetCount, 0);

    // Without a press a tick does nothing at all.
    action = sheet_.Tick();
    EXPECT_EQ(action.repaintCells, 0u);
    EXPECT_TRUE(action.message.empty());
}

TEST_F(AccurateSheetTest, CalibrationStopsPollingAndItsPressesAreDiscarded) {
    Measure(50.0f, 0.0f, 0.0f);
    const SheetAction begun = sheet_.BeginCalibration();
    EXPECT_EQ(begun.timer, SheetTimer::kStop);
    EXPECT_TRUE(begun.runCalibration);
    ASSERT_NE(sheet_.Calibration(), nullptr);

    sim_->PressButton(2);
    sim_->ClearCalls();
    EXPECT_EQ(sheet_.Tick().measuredCell, -1);
    EXPECT_EQ(sim_->CallCount(C::kButtonPressed), 0);

    // A failing calibration ends only the calibration dialog.
    sim_->FailNext(C::kCalibrateBlack, 3);
    EXPECT_EQ(sheet_.Calibration()->Calibrate(), CalibrationOutcome::kDeviceError);
    EXPECT_EQ(sim_->LastCalibrationRecord(), nullptr);
    const SheetAction ended = sheet_.EndCalibration();
    EXPECT_EQ(ended.timer, SheetTimer::kStart);
    EXPECT_EQ(sim_->PendingPresses(), 0);
    EXPECT_EQ(sheet_.Tick().measuredCell, -1);
    EXPECT_TRUE(sim_->IsOpen());
    EXPECT_EQ(state_.accurateTargetMeasured[0], 1);
    EXPECT_EQ(sheet_.SelectedCell(), 1);

    sheet_.BeginCalibration();
    sheet_.Calibration()->Calibrate();
    EXPECT_EQ(sim_->LastCalibrationRecord(), &record_);
}

TEST_F(AccurateSheetTest, DeleteStepsBackThroughTheCellsJustMeasured) {
    Measure(50.0f, 0.0f, 0.0f);
    // Right after a measurement the selection is on the next, empty cell.
    SheetAction action = sheet_.DeleteSelected();
    EXPECT_TRUE(action.Repaints(1));
    EXPECT_EQ(sheet_.SelectedCell(), 0);
    EXPECT_EQ(work_->accurateTargetCount, 1);
    EXPECT_EQ(state_.accurateTargetMeasured[0], 1);

    sheet_.DeleteSelected();
    EXPECT_EQ(state_.accurateTargetMeasured[0], 0);
    EXPECT_EQ(work_->accurateTargetCount, 0);
    EXPECT_EQ(sheet_.SelectedCell(), 0);
    EXPECT_EQ(sheet_.CellColour(0).r, kUnmeasuredColour.r);

    for (int i = 0; i < 6; ++i) {
        Measure(50.0f, 0.0f, 0.0f);
    }
    ASSERT_EQ(sheet_.SelectedCell(), 0);
    sheet_.DeleteSelected();
    EXPECT_EQ(state_.accurateTargetMeasured[0], 0);

    sheet_.Click(kPrinterColumn, 0);
    sheet_.DeleteSelected();
    EXPECT_EQ(sheet_.SelectedCell(), 2);
    EXPECT_EQ(work_->accuratePrinterCount, 0);

    sheet_.ToggleUseAdjusted();
    sheet_.DeleteSelected();
    EXPECT_EQ(sheet_.SelectedCell(), 6);
}

TEST_F(AccurateSheetTest, ClicksSelectOnlyCellsInUse) {
    EXPECT_FALSE(sheet_.Click(kAdjustedColumn, 0).redrawFrames);
    EXPECT_FALSE(sheet_.Click(kTargetColumn, 3).redrawFrames);
    EXPECT_EQ(sheet_.SelectedCell(), 0);
    EXPECT_TRUE(sheet_.Click(kPrinterColumn, 2).redrawFrames);
    EXPECT_EQ(sheet_.SelectedCell(), 5);

    const SheetAction toggled = sheet_.ToggleUseAdjusted();
    EXPECT_TRUE(toggled.Repaints(6) && toggled.Repaints(8) && !toggled.Repaints(0));
    sheet_.Click(kAdjustedColumn, 1);
    EXPECT_EQ(sheet_.SelectedCell(), 7);
    sheet_.ToggleUseAdjusted();
    EXPECT_EQ(sheet_.SelectedCell(), 0);
}

TEST_F(AccurateSheetTest, CellsShowTheirColourOrWhiteOrTheGreyOfAnUnusedColumn) {
    SetGrid({"TPA", "", ""}, false);
    const Rgb8 target = LabToScreenColour(TargetLab(0)[0], TargetLab(0)[1], TargetLab(0)[2]);
    EXPECT_EQ(sheet_.CellColour(0).g, target.g);
    EXPECT_EQ(sheet_.CellColour(1).g, kUnmeasuredColour.g);
    EXPECT_EQ(sheet_.CellColour(6).g, kUnusedColumnColour.g);
    sheet_.ToggleUseAdjusted();
    EXPECT_NE(sheet_.CellColour(6).g, kUnusedColumnColour.g);
    EXPECT_EQ(sheet_.CellColour(7).g, kUnmeasuredColour.g);
}

struct OkCase {
    const char* name;
    std::vector<std::string> rows;
    bool useAdjusted;
    const char* message;  // empty: accepted
    int32_t patches;
    const char* sectionLine;
    friend void PrintTo(const OkCase& c, std::ostream* os) { *os << c.name; }
};

class AccurateSheetOkTest : public AccurateSheetTest,
                            public ::testing::WithParamInterface<OkCase> {};

TEST_P(AccurateSheetOkTest, AcceptsOnlyAConsistentGrid) {
    const OkCase& c = GetParam();
    SetGrid(c.rows, c.useAdjusted);
    const std::string path = folder_.File("data.txt");
    dialogs_.answers.push_back(path);
    const SheetAction action = sheet_.Ok(&dialogs_);
    EXPECT_EQ(action.message, c.message);
    if (std::string(c.message).empty()) {
        EXPECT_EQ(action.end, SheetEnd::kOk);
        EXPECT_EQ(work_->accuratePatchCount, c.patches);
        EXPECT_NE(ReadText(path).find(c.sectionLine), std::string::npos) << ReadText(path);
        EXPECT_FALSE(sim_->IsOpen());
    } else {
        EXPECT_EQ(action.end, SheetEnd::kStay);
        EXPECT_TRUE(dialogs_.requests.empty());
        EXPECT_TRUE(sim_->IsOpen());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Grids, AccurateSheetOkTest,
    ::testing::Values(
        OkCase{"RowsOneAndThree", {"TP", "", "TP"}, false, "", 2, "% labRev\t1\t2\n"},
        OkCase{"TargetOnly", {"", "", "T"}, false, kLessPointsMessage, 0, ""},
        OkCase{"Nothing", {"", "", ""}, false, kLessPointsMessage, 0, ""},
        OkCase{"PrinterWithoutTarget", {"TP", "P", ""}, false, kLessPointsMessage, 0, ""},
        OkCase{"ThirdColumnInUseButEmpty", {"TP", "TP", ""}, true, "", 2, "% labRev\t1\t2\n"},
        OkCase{"AdjustedInOneOfTwo", {"TPA", "TP", ""}, true, kLessPointsMessage, 0, ""},
        OkCase{"AdjustedInEveryComplete", {"TPA", "", "TPA"}, true, "", 2, "% labRev\t2\t2\n"},
        OkCase{"AdjustedIgnoredWhileUnused", {"TPA", "A", ""}, false, "", 1, "% labRev\t1\t1\n"},
        OkCase{"AdjustedAloneWhileUsed", {"TPA", "A", ""}, true, kLessPointsMessage, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AccurateSheetTest, OkMovesCompleteRowsFirstAndTheFileReloadsIntoTheSamePatches) {
    SetGrid({"TPA", "", "TPA"}, true);
    work_->spotCount = 1;
    work_->spotEntries[0].cmyk = {1, 2, 3, 4};
    const std::string path = folder_.File("data.txt");
    dialogs_.answers.push_back(path);
    ASSERT_EQ(sheet_.Ok(&dialogs_).end, SheetEnd::kOk);
    ASSERT_EQ(dialogs_.requests.size(), 1u);
    EXPECT_TRUE(dialogs_.requests[0].save);
    EXPECT_EQ(dialogs_.requests[0].initialName, "VellicorData.txt");

    EXPECT_EQ(ReadText(path),
              "% VARNO Vellicor Ver 1.0\n"
              "% labRev\t2\t2\n"
              "40.000000\t1.000000\t2.000000\t30.000000\t3.000000\t4.000000\t20.000000\t5.000000"
              "\t6.000000\n"
              "42.000000\t1.000000\t2.000000\t32.000000\t3.000000\t4.000000\t22.000000\t5.000000"
              "\t6.000000\n"
              "% pointRev\t1\t1\n"
              "1\t2\t3\t4\t0.000000\t0.000000\t0.000000\t0.000000\t0.000000\t0.000000\n");
    // The record now holds exactly what the file holds, complete rows first.
    EXPECT_EQ(work_->accurateTargetLab[1], TargetLab(2));
    EXPECT_EQ(work_->accurateAdjustedLab[1], AdjustedLab(2));
    EXPECT_EQ(Flags(state_.accurateTargetMeasured), (std::vector<int32_t>{1, 1, 0}));
    EXPECT_EQ(Flags(state_.accurateAdjustedMeasured), (std::vector<int32_t>{1, 1, 0}));
    EXPECT_EQ(work_->accurateTargetCount, 2);
    EXPECT_EQ(work_->accuratePrinterCount, 2);
    EXPECT_EQ(work_->accurateAdjustedCount, 2);
    EXPECT_EQ(work_->accuratePatchCount, 2);

    // Reloaded in a fresh dialog, the file gives the same patches.
    auto again = std::make_unique<AdjustWork>();
    AccurateSheetState againState;
    AccurateSheet reloaded(*again, againState, record_);
    ASSERT_EQ(reloaded.Open().end, SheetEnd::kStay);
    dialogs_.answers.push_back(path);
    const SheetAction loaded = reloaded.LoadFile(&dialogs_);
    EXPECT_TRUE(loaded.message.empty());
    EXPECT_EQ(again->accurateTargetLab[0], TargetLab(0));
    EXPECT_EQ(again->accurateTargetLab[1], TargetLab(2));
    EXPECT_EQ(again->accuratePrinterLab[1], PrinterLab(2));
    EXPECT_EQ(againState.accuratePrinterMeasured[1], 1);
    EXPECT_EQ(againState.accuratePrinterMeasured[2], 0);
}

TEST_F(AccurateSheetTest, OkStaysOpenWhenTheSaveIsCancelledOrTheFileCannotBeWritten) {
    SetGrid({"TP", "", "TP"}, false);
    SheetAction action = sheet_.Ok(&dialogs_);  // no answer: cancelled
    EXPECT_EQ(action.end, SheetEnd::kStay);
    EXPECT_TRUE(action.message.empty());

    dialogs_.answers.push_back(folder_.File("missing/folder/data.txt"));
    action = sheet_.Ok(&dialogs_);
    EXPECT_EQ(action.end, SheetEnd::kStay);
    EXPECT_EQ(action.message, kGenerateErrorMessage);
    EXPECT_FALSE(sheet_.LastWriteProblem().empty());
    // Nothing moved while the dialog stays open.
    EXPECT_EQ(state_.accurateTargetMeasured[2], 1);
    EXPECT_TRUE(sim_->IsOpen());
}

TEST_F(AccurateSheetTest, OkAndCancelEndEvenWhenTheInstrumentCannotBeClosed) {
    SetGrid({"TP", "", ""}, false);
    dialogs_.answers.push_back(folder_.File("data.txt"));
    sim_->FailNext(C::kClose, 4);
    SheetAction action = sheet_.Ok(&dialogs_);
    EXPECT_EQ(action.end, SheetEnd::kOk);
    EXPECT_EQ(action.message, kDeviceErrorMessage);

    sim_->FailNext(C::kClose, 4);
    action = sheet_.Cancel();
    EXPECT_EQ(action.end, SheetEnd::kCancel);
    EXPECT_EQ(action.message, kDeviceErrorMessage);
    EXPECT_EQ(Flags(state_.accurateTargetMeasured), (std::vector<int32_t>{0, 0, 0}));
}

TEST_F(AccurateSheetTest, CancelClosesTheInstrumentAndClearsTheFlags) {
    SetGrid({"TPA", "TP", "T"}, true);
    const SheetAction action = sheet_.Cancel();
    EXPECT_EQ(action.end, SheetEnd::kCancel);
    EXPECT_TRUE(action.message.empty());
    EXPECT_FALSE(sim_->IsOpen());
    EXPECT_EQ(Flags(state_.accurateTargetMeasured), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(Flags(state_.accuratePrinterMeasured), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(Flags(state_.accurateAdjustedMeasured), (std::vector<int32_t>{0, 0, 0}));
}

TEST_F(AccurateSheetTest, LoadFileMarksTheLoadedRowsAndSelectsTheThirdColumn) {
    const std::string path = folder_.Write(
        "data.txt",
        "% VARNO Vellicor Ver 1.0\n% labRev\t1\t2\n1\t2\t3\t4\t5\t6\n7\t8\t9\t10\t11\t12\n"
        "% pointRev\t1\t1\n5\t6\t7\t8\t1\t2\t3\t4\t5\t6\n");
    dialogs_.answers.push_back(path);
    const SheetAction action = sheet_.LoadFile(&dialogs_);
    ASSERT_EQ(dialogs_.requests.size(), 1u);
    EXPECT_FALSE(dialogs_.requests[0].save);
    EXPECT_EQ(dialogs_.requests[0].filter, "*.txt|*.txt||");
    EXPECT_EQ(dialogs_.requests[0].flags, 6u);
    EXPECT_TRUE(action.message.empty());
    EXPECT_TRUE(action.Repaints(0) && action.Repaints(8));
    EXPECT_EQ(Flags(state_.accurateTargetMeasured), (std::vector<int32_t>{1, 1, 0}));
    EXPECT_EQ(Flags(state_.accuratePrinterMeasured), (std::vector<int32_t>{1, 1, 0}));
    EXPECT_EQ(Flags(state_.accurateAdjustedMeasured), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_TRUE(sheet_.UseAdjusted());
    EXPECT_EQ(sheet_.SelectedCell(), 6);
    EXPECT_EQ(work_->accuratePrinterLab[1], (Lab{10.0f, 11.0f, 12.0f}));
    EXPECT_EQ(work_->spotEntries[0].cmyk, (std::array<int32_t, 4>{5, 6, 7, 8}));

    // A cancelled choice changes nothing.
    EXPECT_EQ(sheet_.LoadFile(&dialogs_).repaintCells, 0u);
}

TEST_F(AccurateSheetTest, AFailedLoadZeroesTheColumnCountsAndNothingElse) {
    SetGrid({"TP", "", ""}, false);
    work_->accurateTargetCount = work_->accuratePrinterCount = 1;
    work_->accurateAdjustedCount = 1;
    work_->accuratePatchCount = 1;
    dialogs_.answers.push_back(folder_.Write(
        "broken.txt", "% VARNO Vellicor Ver 1.0\n% labRev\t1\t1\n99\t99\t99\t99\t99\t99\nx\n"));
    const SheetAction action = sheet_.LoadFile(&dialogs_);
    EXPECT_EQ(action.message, kReadErrorMessage);
    EXPECT_EQ(sheet_.LastLoadReport().line, 4);
    EXPECT_EQ(work_->accurateTargetCount, 0);
    EXPECT_EQ(work_->accuratePrinterCount, 0);
    EXPECT_EQ(work_->accurateAdjustedCount, 0);
    EXPECT_EQ(work_->accuratePatchCount, 1);
    EXPECT_EQ(work_->accurateTargetLab[0], TargetLab(0));
    EXPECT_EQ(Flags(state_.accurateTargetMeasured), (std::vector<int32_t>{1, 0, 0}));
    EXPECT_FALSE(sheet_.UseAdjusted());
}

}  // namespace
}  // namespace vellicor
