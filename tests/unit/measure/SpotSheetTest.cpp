/*
 * Drives the spot sheet with a simulated instrument and scripted file dialogs, and checks the
 * cells, texts and record it leaves behind. Measurements arrive through a simulated button press
 * and a Tick, or by setting flags and colours directly. The sheet shares two objects with the
 * tests: work_ holds the colours, counts and CMYK, and state_ holds the flags for measured cells
 * and filled CMYK rows. OK moves complete rows to the front of the record and saves them; loading
 * fills the grid from a file. The sheet must be opened first, which the fixture does.
 */
#include "measure/SpotSheet.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "../instrument/SimulatorFixture.h"
#include "MeasureTestSupport.h"
#include "measure/AccurateSheet.h"

namespace vellicor {
namespace {

using C = InstrumentCall;
using Texts = std::array<std::string, 4>;

class SpotSheetTest : public SimulatorFixture {
  protected:
    void SetUp() override {
        SimulatorFixture::SetUp();
        ASSERT_EQ(sheet_.Open().end, SheetEnd::kStay);
    }

    // The reading is queued before the press, and Tick is what makes the sheet take it up. The
    // values of a and b are fixed, so readings differ by L alone.
    SheetAction Measure(float l) {
        sim_->QueueReadingLab(l, 10.0f, -10.0f);
        sim_->PressButton();
        return sheet_.Tick();
    }

    // A row named by the columns it holds ("T", "P", "A") and the texts of its CMYK fields.
    void SetRow(int row, const std::string& columns, const Texts& texts) {
        const auto r = static_cast<size_t>(row);
        // Flags are assigned, not only raised, so an empty columns text also clears a row. The
        // colours are written either way; only the flags say whether they count. Row 2 gets target
        // L 62 and printer L 52.
        state_.spotTargetMeasured[r] = columns.find('T') != std::string::npos;
        state_.spotPrinterMeasured[r] = columns.find('P') != std::string::npos;
        state_.spotAdjustedMeasured[r] = columns.find('A') != std::string::npos;
        work_->spotEntries[r].targetLab = {60.0 + row, 1.0, 2.0};
        work_->spotEntries[r].printerLab = {50.0 + row, 3.0, 4.0};
        work_->spotEntries[r].adjustedLab = {40.0 + row, 5.0, 6.0};
        for (int32_t channel = 0; channel < kCmykChannels; ++channel) {
            sheet_.SetCmykText(row, channel, texts[static_cast<size_t>(channel)]);
        }
    }

    Texts RowTexts(int row) const {
        Texts texts;
        for (int32_t channel = 0; channel < kCmykChannels; ++channel) {
            texts[static_cast<size_t>(channel)] = sheet_.CmykText(row, channel);
        }
        return texts;
    }

    std::unique_ptr<AdjustWork> work_ = std::make_unique<AdjustWork>();
    SpotSheetState state_;
    MeasurementRecord record_;
    // Constructed from *work_, state_ and record_, so those must stay declared above it.
    SpotSheet sheet_{*work_, state_, record_};
    TestFolder folder_;
    ScriptedFileDialogs dialogs_;
};

TEST_F(SpotSheetTest, OpeningSetsSpotModeAndClearsRowsButNoParameters) {
    // SetUp has already opened the sheet; these values make the effect of the second Open visible.
    // The spot rows must be cleared, while accurateDeltaA, a parameter, must stay.
    work_->accurateDeltaA = 3.0f;
    state_.spotCmykEntered[4] = 1;
    sheet_.SetCmykText(4, 0, "12");
    work_->spotCount = 4;
    sheet_.Open();
    EXPECT_EQ(work_->adjustMode, kModeSpot);
    EXPECT_EQ(work_->spotCount, 0);
    EXPECT_EQ(state_.spotCmykEntered[4], 0);
    EXPECT_EQ(sheet_.CmykText(4, 0), "");
    EXPECT_EQ(work_->accurateDeltaA, 3.0f);
}

TEST_F(SpotSheetTest, TheSelectionWalksTenTargetsTenPrintersAndBack) {
    std::vector<int32_t> selections;
    // Cells are numbered column * 10 + row: 0 to 9 are targets, 10 to 19 printers and 20 to 29
    // adjusted. With the third column off, the selection goes from 19 back to 0.
    for (int i = 0; i < 20; ++i) {
        Measure(50.0f);
        selections.push_back(sheet_.SelectedCell());
    }
    std::vector<int32_t> expected;
    for (int cell = 1; cell < 20; ++cell) {
        expected.push_back(cell);
    }
    expected.push_back(0);
    EXPECT_EQ(selections, expected);
    EXPECT_EQ(work_->spotTargetCount, 10);
    EXPECT_EQ(work_->spotPrinterCount, 10);
    EXPECT_NEAR(work_->spotEntries[9].printerLab[0], 50.0, 1e-3);

    sheet_.ToggleUseAdjusted();
    ASSERT_EQ(sheet_.SelectedCell(), 20);
    // Ten readings fill cells 20 to 29 and the selection returns to 20, not to 0, so further
    // readings would not overwrite the targets.
    for (int i = 0; i < 10; ++i) {
        Measure(40.0f);
    }
    EXPECT_EQ(sheet_.SelectedCell(), 20);
    EXPECT_EQ(work_->spotAdjustedCount, 10);
}

TEST_F(SpotSheetTest, DeleteStepsBackAcrossColumnsAndStaysInTheThird) {
    sheet_.Click(kPrinterColumn, 0);
    ASSERT_EQ(sheet_.SelectedCell(), 10);
    sheet_.DeleteSelected();
    EXPECT_EQ(sheet_.SelectedCell(), 9);
    sheet_.ToggleUseAdjusted();
    // Cell 20 is the first of the third column, and deleting there does not step back to 19.
    sheet_.DeleteSelected();
    EXPECT_EQ(sheet_.SelectedCell(), 20);
    EXPECT_FALSE(sheet_.Click(kAdjustedColumn, 10).redrawFrames);
    EXPECT_TRUE(sheet_.Click(kAdjustedColumn, 9).redrawFrames);
    EXPECT_EQ(sheet_.SelectedCell(), 29);
}

struct CmykCase {
    const char* name;
    std::string columns;
    Texts texts;
    const char* message;  // empty: accepted
    std::array<int32_t, 4> cmyk;
    friend void PrintTo(const CmykCase& c, std::ostream* os) { *os << c.name; }
};

class SpotSheetOkTest : public SpotSheetTest, public ::testing::WithParamInterface<CmykCase> {};

TEST_P(SpotSheetOkTest, ChecksMeasurementsAndCmykTexts) {
    const CmykCase& c = GetParam();
    SetRow(0, c.columns, c.texts);
    dialogs_.answers.push_back(folder_.File("data.txt"));
    const SheetAction action = sheet_.Ok(&dialogs_);
    EXPECT_EQ(action.message, c.message);
    if (std::string(c.message).empty()) {
        EXPECT_EQ(action.end, SheetEnd::kOk);
        EXPECT_EQ(work_->spotEntries[0].cmyk, c.cmyk);
        EXPECT_EQ(work_->spotCount, 1);
    } else {
        EXPECT_EQ(action.end, SheetEnd::kStay);
        // The text as typed stays for the user to correct.
        EXPECT_EQ(RowTexts(0), c.texts);
    }
}

// Blanks and a sign may come before the digits and whatever follows them is ignored, so "12abc" is
// 12. The message depends on the cause: a text that gives no number in 0..100 is an improper
// value, while an empty field, or fields without measurements, is too little data. A single blank
// therefore counts as improper, not as empty.
INSTANTIATE_TEST_SUITE_P(
    Rows, SpotSheetOkTest,
    ::testing::Values(
        CmykCase{"Plain", "TP", {"10", "20", "30", "40"}, "", {10, 20, 30, 40}},
        CmykCase{"LeadingNumberCounts", "TP", {"12abc", " 7", "+5", "-0"}, "", {12, 7, 5, 0}},
        CmykCase{"Bounds", "TP", {"0", "100", "0", "100"}, "", {0, 100, 0, 100}},
        CmykCase{"LettersOnlyAreNoValue", "TP", {"abc", "0", "0", "0"}, kImproperValueMessage, {}},
        CmykCase{"BlankIsNoValue", "TP", {" ", "0", "0", "0"}, kImproperValueMessage, {}},
        CmykCase{"Above100", "TP", {"0", "101", "0", "0"}, kImproperValueMessage, {}},
        CmykCase{"Below0", "TP", {"0", "0", "-1", "0"}, kImproperValueMessage, {}},
        CmykCase{"HugeNumber", "TP", {"0", "0", "0", "99999999999999"}, kImproperValueMessage, {}},
        CmykCase{"FieldsWithoutMeasurements", "", {"1", "2", "3", "4"}, kLessDataMessage, {}},
        CmykCase{"MeasurementsWithoutFields", "TP", {"", "", "", ""}, kLessDataMessage, {}},
        CmykCase{"SomeFields", "TP", {"1", "", "3", "4"}, kLessDataMessage, {}},
        CmykCase{"NoRowAtAll", "", {"", "", "", ""}, kLessDataMessage, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpotSheetTest, CancellingTheSaveKeepsTypedTextsAndMarksFilledRows) {
    SetRow(0, "TP", {"1", "2", "3", "4"});
    SetRow(1, "", {"5", "6", "7", "8"});
    SetRow(2, "", {"9", "", "", ""});
    // Rows 1 and 2 are incomplete, so the whole sheet is refused although row 0 is complete. The
    // call still marks the rows whose four fields are all filled: row 1 but not row 2.
    const SheetAction refused = sheet_.Ok(&dialogs_);
    EXPECT_EQ(refused.message, kLessDataMessage);
    EXPECT_EQ(state_.spotCmykEntered[1], 1);
    EXPECT_EQ(state_.spotCmykEntered[2], 0);

    // Emptied rows no longer block OK, so the next call gets as far as the file dialog.
    SetRow(1, "", {"", "", "", ""});
    SetRow(2, "", {"", "", "", ""});
    sheet_.SetCmykText(0, 2, "33");
    const SheetAction cancelled = sheet_.Ok(&dialogs_);  // no answer: cancelled
    EXPECT_EQ(cancelled.end, SheetEnd::kStay);
    EXPECT_TRUE(cancelled.refreshCmykFields);
    EXPECT_EQ(state_.spotCmykEntered[0], 1);
    EXPECT_EQ(state_.spotCmykEntered[1], 0);
    EXPECT_EQ(RowTexts(0), (Texts{"1", "2", "33", "4"}));

    // Typed text survives everything short of OK, Load File or Cancel.
    sheet_.SetCmykText(5, 1, "45");
    sheet_.BeginCalibration();
    EXPECT_TRUE(sheet_.EndCalibration().refreshCmykFields);
    Measure(50.0f);
    sheet_.DeleteSelected();
    EXPECT_EQ(sheet_.CmykText(5, 1), "45");
}

TEST_F(SpotSheetTest, OkMovesCompleteRowsWithTheirCmykToTheFront) {
    SetRow(0, "TP", {"1", "2", "3", "4"});
    // Row 1 stays empty as a gap: row 2 must move up into it with its flags, colours and CMYK
    // together.
    SetRow(2, "TP", {"50", "60", "70", "80"});
    const std::string path = folder_.File("data.txt");
    dialogs_.answers.push_back(path);
    ASSERT_EQ(sheet_.Ok(&dialogs_).end, SheetEnd::kOk);
    EXPECT_EQ(work_->spotCount, 2);
    EXPECT_EQ(work_->spotEntries[1].cmyk, (std::array<int32_t, 4>{50, 60, 70, 80}));
    EXPECT_EQ(work_->spotEntries[1].printerLab, (std::array<double, 3>{52.0, 3.0, 4.0}));
    EXPECT_EQ(work_->spotEntries[2].cmyk, (std::array<int32_t, 4>{}));
    EXPECT_EQ(state_.spotCmykEntered[1], 1);
    EXPECT_EQ(state_.spotTargetMeasured[1], 1);
    EXPECT_EQ(state_.spotTargetMeasured[2], 0);
    EXPECT_EQ(work_->spotTargetCount, 2);
    EXPECT_EQ(work_->spotAdjustedCount, 0);
    const std::string text = ReadText(path);
    // The header gives 1, for no adjusted colours, and 2 rows. A row lists its CMYK first and then
    // the target, so the second starts with 50 to 80 and L 62.
    EXPECT_NE(text.find("% pointRev\t1\t2\n1\t2\t3\t4\t60.000000"), std::string::npos) << text;
    EXPECT_NE(text.find("\n50\t60\t70\t80\t62.000000"), std::string::npos) << text;
}

TEST_F(SpotSheetTest, LoadFileShowsTheLoadedCmykAndSelectsTheThirdColumn) {
    SetRow(7, "", {"typed", "", "", ""});
    // The pointRev header announces adjusted colours and 2 rows; each row is four CMYK values and
    // three Lab triples, 13 numbers.
    dialogs_.answers.push_back(folder_.Write(
        "data.txt",
        "% VARNO Vellicor Ver 1.0\n% labRev\t1\t0\n% pointRev\t2\t2\n"
        "1\t2\t3\t4\t1\t1\t1\t2\t2\t2\t3\t3\t3\n5\t6\t7\t8\t1\t1\t1\t2\t2\t2\t3\t3\t3\n"));
    const SheetAction action = sheet_.LoadFile(&dialogs_);
    EXPECT_TRUE(action.message.empty());
    EXPECT_TRUE(action.refreshCmykFields);
    EXPECT_EQ(RowTexts(0), (Texts{"1", "2", "3", "4"}));
    EXPECT_EQ(RowTexts(1), (Texts{"5", "6", "7", "8"}));
    // Row 7 lies beyond the two loaded rows, yet the text typed there goes as well.
    EXPECT_EQ(RowTexts(7), (Texts{"", "", "", ""}));
    EXPECT_EQ(state_.spotCmykEntered[1], 1);
    EXPECT_EQ(state_.spotAdjustedMeasured[1], 1);
    EXPECT_EQ(state_.spotAdjustedMeasured[2], 0);
    EXPECT_EQ(sheet_.SelectedCell(), 20);
    EXPECT_TRUE(sheet_.UseAdjusted());

    SetRow(3, "T", {"9", "9", "9", "9"});
    dialogs_.answers.push_back(folder_.Write("bad.txt", "not a measurement file\n"));
    // A failed load sets the record's spot counts to 0 but leaves the flags, the typed texts and
    // the row data, such as the CMYK loaded before, as they were.
    EXPECT_EQ(sheet_.LoadFile(&dialogs_).message, kReadErrorMessage);
    EXPECT_EQ(work_->spotCount, 0);
    EXPECT_EQ(work_->spotTargetCount, 0);
    EXPECT_EQ(work_->spotAdjustedCount, 0);
    EXPECT_EQ(state_.spotTargetMeasured[3], 1);
    EXPECT_EQ(sheet_.CmykText(3, 0), "9");
    EXPECT_EQ(work_->spotEntries[1].cmyk, (std::array<int32_t, 4>{5, 6, 7, 8}));
}

TEST_F(SpotSheetTest, CancelClearsEveryRowFlag) {
    SetRow(0, "TPA", {"1", "2", "3", "4"});
    state_.spotCmykEntered[0] = 1;
    EXPECT_EQ(sheet_.Cancel().end, SheetEnd::kCancel);
    EXPECT_FALSE(sim_->IsOpen());
    EXPECT_EQ(state_.spotTargetMeasured[0], 0);
    EXPECT_EQ(state_.spotAdjustedMeasured[0], 0);
    EXPECT_EQ(state_.spotCmykEntered[0], 0);
}

// Accurate rows 1 and 3 accepted, then a spot OK writes the accurate section from the record:
// both patches must be in it, not row 2's leftovers.
TEST_F(SpotSheetTest, ALaterSpotOkKeepsBothAccuratePatches) {
    auto accurateState = std::make_unique<AccurateSheetState>();
    MeasurementRecord accurateRecord;
    AccurateSheet accurate(*work_, *accurateState, accurateRecord);
    ASSERT_EQ(accurate.Open().end, SheetEnd::kStay);
    // In the accurate grid rows 0 and 2 are complete. Row 1 gets a colour but no flags, so it does
    // not count.
    accurateState->accurateTargetMeasured[0] = accurateState->accuratePrinterMeasured[0] = 1;
    accurateState->accurateTargetMeasured[2] = accurateState->accuratePrinterMeasured[2] = 1;
    work_->accurateTargetLab[0] = {60.0f, 0.0f, 0.0f};
    work_->accuratePrinterLab[0] = {50.0f, 0.0f, 0.0f};
    work_->accurateTargetLab[1] = {99.0f, 99.0f, 99.0f};  // a deleted measurement
    work_->accurateTargetLab[2] = {40.0f, 0.0f, 0.0f};
    work_->accuratePrinterLab[2] = {30.0f, 0.0f, 0.0f};
    dialogs_.answers.push_back(folder_.File("accurate.txt"));
    // OK moves row 2 to place 1, over the leftovers. Without that, the two patches written by the
    // later spot OK would have target L 60 and 99 instead of 60 and 40.
    ASSERT_EQ(accurate.Ok(&dialogs_).end, SheetEnd::kOk);

    // Opening the spot sheet again clears the spot rows; the accurate patches in the shared record
    // must stay.
    ASSERT_EQ(sheet_.Open().end, SheetEnd::kStay);
    SetRow(0, "TP", {"0", "0", "0", "0"});
    const std::string path = folder_.File("spot.txt");
    dialogs_.answers.push_back(path);
    ASSERT_EQ(sheet_.Ok(&dialogs_).end, SheetEnd::kOk);

    auto back = std::make_unique<AdjustWork>();
    ASSERT_EQ(ReadMeasurementFile(back.get(), path), 0);
    EXPECT_EQ(back->accuratePatchCount, 2);
    EXPECT_EQ(back->accurateTargetLab[0][0], 60.0f);
    EXPECT_EQ(back->accurateTargetLab[1][0], 40.0f);
    EXPECT_EQ(back->accuratePrinterLab[1][0], 30.0f);
}

}  // namespace
}  // namespace vellicor
