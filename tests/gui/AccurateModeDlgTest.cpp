// The accurate-mode dialog driven through its real widgets and the simulated instrument's
// panel: the selection walk, Delete, clicks on the grid, OK, Load File and the calibration.

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <fstream>
#include <memory>
#include <sstream>

#include "fixtures/TempDir.h"
#include "gui/AccurateModeDlg.h"
#include "gui/CalibrateDlg.h"
#include "gui/CalibrationPictures.h"
#include "gui/GuiTestSupport.h"
#include "gui/MeasurementDlgSupport.h"
#include "instrument/InstrumentControl.h"
#include "measure/SheetInteraction.h"
#include "work/AdjustWork.h"
#include "workflow/AdjustSession.h"

namespace vellicor {

using guitest::Child;
using guitest::Click;
using guitest::kGuardMs;
using guitest::MeasureWithPanel;
using guitest::ModalAnswer;
using guitest::Patch;

class AccurateModeDlgTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<fixtures::TempDir> dir_;
    std::unique_ptr<AdjustSession> session_;
    // Points into session_, as state_ does, so both are valid only as long as that session lives.
    AdjustWork* work_ = nullptr;
    AccurateSheetState* state_ = nullptr;
    guitest::ScriptedPrompts prompts_;
    // Declared after session_ and prompts_, whose addresses it is given, so it is also destroyed
    // before them.
    std::unique_ptr<CAccurateModeDlg> dialog_;
    SimulatedInstrument* simulator_ = nullptr;

    int32_t Selected() const { return dialog_->Sheet().SelectedCell(); }
    QColor PatchColour(int id) const { return Patch(dialog_.get(), id)->Colour(); }

    // Target then Printer of the first `rows` rows, each a different colour.
    void MeasureRows(int rows) {
        // Clicks each patch before measuring it, so the result does not depend on where the
        // selection walk stands. Row 1 in the Printer column, for example, gets L* 50, a* 15, b*
        // 10.
        for (int column = 0; column < 2; ++column) {
            for (int row = 0; row < rows; ++row) {
                QTest::mouseClick(Patch(dialog_.get(), 1048 + 3 * row + column), Qt::LeftButton);
                MeasureWithPanel(dialog_.get(), 40.0 + 10 * row, 20.0 - 5 * column, 10.0);
            }
        }
    }

  private slots:
    void init() {
        dir_ = std::make_unique<fixtures::TempDir>();
        session_ = AdjustSession::Create();
        work_ = &session_->work;
        InitAdjustWork(work_);
        state_ = &session_->accurate;
        prompts_ = guitest::ScriptedPrompts();
        simulator_ = guitest::FreshSimulator();
        dialog_ = std::make_unique<CAccurateModeDlg>(session_.get(), &prompts_, nullptr);
        QVERIFY(dialog_->OpenInstrument());
        dialog_->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog_.get(), kGuardMs));
    }

    void cleanup() {
        // The dialog goes first, so that it does not outlive the driver it works with.
        dialog_.reset();
        SetActiveInstrumentDriver(nullptr);
    }

    void sixPressesWalkTargetThenPrinterAndBackToTheStart() {
        QVERIFY(dialog_->Polling());
        QCOMPARE(Selected(), 0);
        QVERIFY(Patch(dialog_.get(), 1048)->Selected());
        // The selected cell after each press: down the Target column, on to Printer at cell 3, and
        // from the last cell back to 0.
        const int32_t walk[] = {1, 2, 3, 4, 5, 0};
        // Row r, column c is patch 1048 + 3r + c.
        const int patchOfCell[] = {1048, 1051, 1054, 1049, 1052, 1055};
        for (int press = 0; press < 6; ++press) {
            MeasureWithPanel(dialog_.get(), 30.0 + 10 * press, 40.0, -20.0);
            QCOMPARE(Selected(), walk[press]);
            // The walk starts at cell 0, so press number `press` has just filled the cell with
            // that same number. The widget must show the colour the sheet computed for it.
            const Rgb8 expected = dialog_->Sheet().CellColour(press);
            QCOMPARE(PatchColour(patchOfCell[press]), QColor(expected.r, expected.g, expected.b));
            QVERIFY(PatchColour(patchOfCell[press]) != QColor(Qt::white));
        }
        QCOMPARE(work_->accurateTargetCount, 3);
        QCOMPARE(work_->accuratePrinterCount, 3);
        QVERIFY(Patch(dialog_.get(), 1048)->Selected());
        QVERIFY(!Patch(dialog_.get(), 1051)->Selected());
        // The third column stays grey while it is off.
        QCOMPARE(PatchColour(1050), QColor(191, 191, 191));
    }

    void deleteIsTheGridsEvenWhileAButtonHasTheFocus() {
        // Leaves cell 0 filled and the selection on the empty cell 1, which is what makes the two
        // Delete presses below behave differently.
        MeasureWithPanel(dialog_.get(), 50.0, 10.0, 10.0);
        QCOMPARE(Selected(), 1);
        auto* ok = Child<QPushButton>(dialog_.get(), "button1");
        ok->setFocus();
        // The selected cell is empty, so the first Delete only steps back to cell 0 and keeps its
        // reading.
        QTest::keyClick(ok, Qt::Key_Delete);
        QCOMPARE(Selected(), 0);
        QCOMPARE(state_->accurateTargetMeasured[0], 1);
        // Now the selected cell holds a reading, so the second Delete clears it and the selection
        // stays.
        QTest::keyClick(ok, Qt::Key_Delete);
        QCOMPARE(Selected(), 0);
        QCOMPARE(state_->accurateTargetMeasured[0], 0);
        QCOMPARE(PatchColour(1048), QColor(Qt::white));
        QVERIFY(dialog_->isVisible());
    }

    void clicksSelectOnlyCellsInUse() {
        QTest::mouseClick(Patch(dialog_.get(), 1052), Qt::LeftButton);  // row 1, Printer
        QCOMPARE(Selected(), 4);
        // The third column is off, so the click is ignored and cell 4 stays selected.
        QTest::mouseClick(Patch(dialog_.get(), 1050), Qt::LeftButton);  // row 0, third column
        QCOMPARE(Selected(), 4);
        // Switching the column on also selects its first cell: 3 * 2 + 0 = 6.
        Click(dialog_.get(), "check1083");
        QVERIFY(Child<QCheckBox>(dialog_.get(), "check1083")->isChecked());
        QCOMPARE(Selected(), 6);
        QCOMPARE(PatchColour(1050), QColor(Qt::white));
        QTest::mouseClick(Patch(dialog_.get(), 1056), Qt::LeftButton);  // row 2, third column
        QCOMPARE(Selected(), 8);
        QVERIFY(Patch(dialog_.get(), 1056)->Selected());
        // The selected cell 8 lies in the column being switched off, so the selection returns to
        // the start of the grid.
        Click(dialog_.get(), "check1083");
        QVERIFY(!Child<QCheckBox>(dialog_.get(), "check1083")->isChecked());
        QCOMPARE(Selected(), 0);
    }

    void okRefusesAnInconsistentGrid() {
        Click(dialog_.get(), "button1");
        QCOMPARE(prompts_.errors, QStringList({kLessPointsMessage}));
        // One Target reading without its Printer partner is still not a complete row, so the
        // second OK must fail like the one on the empty grid.
        QTest::mouseClick(Patch(dialog_.get(), 1054), Qt::LeftButton);  // row 2, Target
        MeasureWithPanel(dialog_.get(), 50.0, 0.0, 0.0);
        Click(dialog_.get(), "button1");
        QCOMPARE(prompts_.errors.size(), 2);
        QCOMPARE(prompts_.errors.last(), QString::fromLatin1(kLessPointsMessage));
        // The grid is checked before a file name is asked for, and after the refusal the dialog
        // goes on polling so the user can add the readings.
        QCOMPARE(prompts_.saveAsked, 0);
        QVERIFY(dialog_->isVisible());
        QVERIFY(dialog_->Polling());
    }

    void okWritesTheDataFileAndEnds() {
        MeasureRows(2);
        const QString path = QString::fromStdString(dir_->File("data.txt"));
        // Queued before the click, because the save prompt is answered while OK is still being
        // handled.
        prompts_.saveAnswers << path;
        Click(dialog_.get(), "button1");
        QCOMPARE(prompts_.errors, QStringList());
        QCOMPARE(prompts_.proposed, QStringLiteral("VellicorData.txt"));
        QCOMPARE(prompts_.saveFilters, QStringList({"*.txt (*.txt)"}));
        QCOMPARE(prompts_.defaultSuffix, QStringLiteral("txt"));
        QVERIFY(!dialog_->isVisible());
        QCOMPARE(dialog_->result(), int(QDialog::Accepted));
        QCOMPARE(work_->accuratePatchCount, 2);
        std::ifstream in(path.toStdString());
        std::stringstream text;
        text << in.rdbuf();
        // The screen's two rows without a third column; no spot colours in the record.
        QVERIFY(text.str().find("% labRev\t1\t2\n") != std::string::npos);
        QVERIFY(text.str().find("% pointRev\t1\t0\n") != std::string::npos);
        // Ending the dialog has to close the instrument too.
        QVERIFY(!simulator_->IsOpen());
    }

    // An OK that fails after switching the empty third column off must take the selection out
    // of it: a press is never stored in a column that is off.
    void aFailedOkMovesTheSelectionOutOfTheColumnItSwitchedOff() {
        // Turns the third column on but leaves it empty: MeasureRows fills Target and Printer
        // alone.
        Click(dialog_.get(), "check1083");
        MeasureRows(1);
        QTest::mouseClick(Patch(dialog_.get(), 1050), Qt::LeftButton);  // row 0, third column
        QCOMPARE(Selected(), 6);
        // The grid itself is acceptable; the save fails because the folder does not exist. By then
        // OK has already switched the empty column off.
        prompts_.saveAnswers << QString::fromStdString(dir_->File("missing-folder/data.txt"));
        Click(dialog_.get(), "button1");
        QCOMPARE(prompts_.errors.size(), 1);
        QVERIFY(dialog_->isVisible());
        QVERIFY(!Child<QCheckBox>(dialog_.get(), "check1083")->isChecked());
        QCOMPARE(PatchColour(1050), QColor(191, 191, 191));
        // Cells 0 to 5 are Target and Printer; 6 and above belong to the third column.
        QVERIFY(Selected() < 6);
        QVERIFY(!Patch(dialog_.get(), 1050)->Selected());

        MeasureWithPanel(dialog_.get(), 70.0, 5.0, 5.0);
        // Compares the whole array with zeros, so a reading stored in any row of the column would
        // show.
        QCOMPARE(state_->accurateAdjustedMeasured, (std::array<int32_t, kSheetRows>{}));
        QCOMPARE(work_->accurateAdjustedCount, 0);
        QCOMPARE(PatchColour(1050), QColor(191, 191, 191));
    }

    // Cancel, Escape or the close button with readings taken asks first; without readings, or
    // with only what a file brought, it closes at once.
    void cancelAsksBeforeTakenMeasurementsAreLost_data() {
        QTest::addColumn<bool>("measure");
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<int>("result");  // -1: still open
        // The choice in this row is not consulted, since no question is expected.
        QTest::newRow("nothing taken")
            << false << int(SaveChoice::kCancel) << false << int(QDialog::Rejected);
        // -1 cannot be mistaken for a dialog result: Rejected is 0 and Accepted is 1.
        QTest::newRow("cancel") << true << int(SaveChoice::kCancel) << true << -1;
        QTest::newRow("discard") << true << int(SaveChoice::kDiscard) << true
                                 << int(QDialog::Rejected);
        QTest::newRow("save") << true << int(SaveChoice::kSave) << true << int(QDialog::Accepted);
    }

    void cancelAsksBeforeTakenMeasurementsAreLost() {
        QFETCH(bool, measure);
        QFETCH(int, choice);
        QFETCH(bool, asked);
        QFETCH(int, result);
        if (measure) {
            MeasureRows(1);
        }
        prompts_.saveChoices = {static_cast<SaveChoice>(choice)};
        const QString path = QString::fromStdString(dir_->File("data.txt"));
        // Queued for every row, though only "save" should use it; the file check at the end shows
        // whether it was used.
        prompts_.saveAnswers << path;
        QTest::keyClick(dialog_.get(), Qt::Key_Escape);
        QCOMPARE(prompts_.saveQuestions.size(), asked ? 1 : 0);
        // The dialog is still open, so the reading must have survived and polling must go on. The
        // checks after this block are for a closed dialog, hence the early return.
        if (result < 0) {
            QVERIFY(dialog_->isVisible());
            QCOMPARE(state_->accurateTargetMeasured[0], 1);
            QVERIFY(dialog_->Polling());
            return;
        }
        QVERIFY(!dialog_->isVisible());
        QCOMPARE(dialog_->result(), result);
        // Saving is OK's road: the data file is written.
        QCOMPARE(QFileInfo::exists(path), result == int(QDialog::Accepted));
    }

    void loadFileFillsTheGridAndAFailedLoadKeepsIt() {
        // A file written by a first OK is what a second opening loads.
        MeasureRows(3);
        const QString path = QString::fromStdString(dir_->File("data.txt"));
        prompts_.saveAnswers << path;
        Click(dialog_.get(), "button1");
        QVERIFY(!dialog_->isVisible());

        *work_ = AdjustWork();
        InitAdjustWork(work_);
        // The record was reset in place, so work_ and the session pointer stay valid for this
        // second dialog.
        dialog_ = std::make_unique<CAccurateModeDlg>(session_.get(), &prompts_, nullptr);
        QVERIFY(dialog_->OpenInstrument());
        dialog_->show();
        // The reset covered the record but not state_, so a white patch shows that a new dialog
        // does not start with the earlier readings.
        QCOMPARE(PatchColour(1048), QColor(Qt::white));
        prompts_.openAnswers << path;
        Click(dialog_.get(), "button1000");
        QCOMPARE(prompts_.openFilters, QStringList({"*.txt (*.txt)"}));
        QVERIFY(prompts_.errors.isEmpty());
        // The file was saved with the third column off, yet loading switches it on and selects its
        // first cell, 6, ready for the adjusted readings.
        QVERIFY(Child<QCheckBox>(dialog_.get(), "check1083")->isChecked());
        QCOMPARE(Selected(), 6);
        QVERIFY(Patch(dialog_.get(), 1050)->Selected());
        // The Target and Printer patches of all three rows; the third column's 1050, 1053 and 1056
        // are left out because the file has no readings for them.
        for (int id : {1048, 1049, 1051, 1052, 1054, 1055}) {
            QVERIFY2(PatchColour(id) != QColor(Qt::white), qPrintable(QString::number(id)));
        }

        const std::string broken = dir_->File("broken.txt");
        std::ofstream(broken) << "not a data file\n";
        prompts_.openAnswers << QString::fromStdString(broken);
        const QColor before = PatchColour(1048);
        Click(dialog_.get(), "button1000");
        QCOMPARE(prompts_.errors,
                 QStringList({"Error: Can not read the file. Please check the file."}));
        // A failed load leaves the record's three counts at zero, while the grid on screen keeps
        // the colours of the load before.
        QCOMPARE(work_->accurateTargetCount, 0);
        QCOMPARE(work_->accuratePrinterCount, 0);
        QCOMPARE(work_->accurateAdjustedCount, 0);
        QCOMPARE(PatchColour(1048), before);
    }

    void aDeviceErrorAtOpeningEndsTheDialogAsCancelled() {
        // The dialog from init has already opened its instrument, so it is replaced by one whose
        // opening can fail.
        dialog_.reset();
        simulator_ = guitest::FreshSimulator();
        simulator_->FailNext(InstrumentCall::kOpen, 0);
        CAccurateModeDlg dialog(session_.get(), &prompts_, nullptr);
        // Nothing here answers the dialog, so exec returns only if the dialog ends itself after
        // the error.
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QCOMPARE(prompts_.errors, QStringList({kDeviceErrorMessage}));
        QVERIFY(!dialog.isVisible());
    }

    void aFailedMeasurementStoresNothing() {
        simulator_->FailNext(InstrumentCall::kMeasure, 5);
        MeasureWithPanel(dialog_.get(), 50.0, 0.0, 0.0);
        QTRY_COMPARE_WITH_TIMEOUT(prompts_.errors, QStringList({kDeviceErrorMessage}), kGuardMs);
        QCOMPARE(Selected(), 0);
        QCOMPARE(state_->accurateTargetMeasured[0], 0);
        QVERIFY(dialog_->isVisible());
    }

    // A measured patch tells its numbers; a row with both colours, how far apart they are.
    void measuredPatchesTellTheirNumbers() {
        MeasureRows(1);
        // Gives row 1 a Target without a Printer, the case where a tooltip has numbers but no
        // difference.
        QTest::mouseClick(Patch(dialog_.get(), 1051), Qt::LeftButton);  // row 1, Target
        MeasureWithPanel(dialog_.get(), 60.0, -10.0, 30.0);
        const QString target = Patch(dialog_.get(), 1048)->toolTip();
        const QString printer = Patch(dialog_.get(), 1049)->toolTip();
        QVERIFY2(target.startsWith(QStringLiteral("L* 40.00  a* 20.00  b* 10.00")),
                 qPrintable(target));
        QVERIFY2(printer.startsWith(QStringLiteral("L* 40.00  a* 15.00  b* 10.00")),
                 qPrintable(printer));
        // Only a* differs, by 5, at a chroma near 20: CIEDE2000 gives about 2.4 there.
        const QString difference = target.section(QStringLiteral("delta E00 "), 1);
        QVERIFY2(difference.toDouble() > 1.5 && difference.toDouble() < 3.5, qPrintable(target));
        QVERIFY(printer.endsWith(difference));
        // An exact match, unlike the startsWith checks above, so an added difference would fail
        // it.
        QCOMPARE(Patch(dialog_.get(), 1051)->toolTip(),
                 QStringLiteral("L* 60.00  a* -10.00  b* 30.00"));
        QCOMPARE(Patch(dialog_.get(), 1052)->toolTip(), QString());
        QCOMPARE(Patch(dialog_.get(), 1050)->toolTip(), QString());
    }

    // The panel gives the keys back after a press, shows an armed failure until it has struck,
    // and applies a preset only when one is chosen, not when the focus passes through the list.
    void simulatorPanelHabits() {
        CSimulatorPanel* panel = dialog_->SimulatorPanel();
        auto* presets = Child<QListWidget>(panel, "simPresets");
        auto* lightness = Child<QDoubleSpinBox>(panel, "simL");
        const double before = lightness->value();
        presets->setFocus(Qt::TabFocusReason);
        QTest::keyClick(presets, Qt::Key_Down);
        QCOMPARE(lightness->value(), before);
        QTest::keyClick(presets, Qt::Key_Return);
        QCOMPARE(lightness->value(),
                 double(SimulatorPresets()[static_cast<size_t>(presets->currentRow())].l));

        panel->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(panel, kGuardMs));
        MeasureWithPanel(dialog_.get(), 50.0, 0.0, 0.0);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(),
                                  static_cast<QWidget*>(dialog_.get()), kGuardMs);

        auto* fail = Child<QPushButton>(panel, "simFail");
        Click(fail);
        QVERIFY(fail->isChecked());
        QCOMPARE(fail->text(), QStringLiteral("Armed: Measurement"));
        MeasureWithPanel(dialog_.get(), 50.0, 0.0, 0.0);
        QTRY_COMPARE_WITH_TIMEOUT(prompts_.errors, QStringList({kDeviceErrorMessage}), kGuardMs);
        QTRY_VERIFY_WITH_TIMEOUT(!fail->isChecked(), kGuardMs);
        QCOMPARE(fail->text(), QStringLiteral("Fail Next"));
    }

    void calibrationOffersDoneOnlyAfterBothSteps() {
        bool doneBefore = true;
        bool cancelBefore = false;
        bool doneAfterBlack = true;
        bool doneAfter = false;
        bool cancelAfter = true;
        bool pollingDuring = true;
        bool whiteShown = false;
        ModalAnswer<CCalibrateDlg> calibrate([&](CCalibrateDlg* calibration) {
            pollingDuring = dialog_->Polling();
            // A press while calibrating is not a measurement: nothing looks at the switch then.
            const int32_t looksBefore = simulator_->CallCount(InstrumentCall::kButtonPressed);
            simulator_->PressButton();
            QCoreApplication::processEvents();
            pollingDuring = pollingDuring ||
                            simulator_->CallCount(InstrumentCall::kButtonPressed) != looksBefore;
            doneBefore = Child<QPushButton>(calibration, "button1")->isEnabled();
            cancelBefore = Child<QPushButton>(calibration, "button2")->isEnabled();
            Click(calibration, "button1000");
            doneAfterBlack = Child<QPushButton>(calibration, "button1")->isEnabled();
            whiteShown = Child<QLabel>(calibration, "picture1058")->pixmap().toImage() ==
                         CalibrationPicture(kPictureWhite).toImage();
            Click(calibration, "button1000");
            doneAfter = Child<QPushButton>(calibration, "button1")->isEnabled();
            cancelAfter = Child<QPushButton>(calibration, "button2")->isEnabled();
            Click(calibration, "button1");
        });
        Click(dialog_.get(), "button1001");
        QVERIFY(calibrate.Answered());
        QVERIFY(!pollingDuring);
        QVERIFY(!doneBefore);
        QVERIFY(cancelBefore);
        QVERIFY(!doneAfterBlack);
        QVERIFY(whiteShown);
        QVERIFY(doneAfter);
        QVERIFY(!cancelAfter);
        QCOMPARE(simulator_->CallCount(InstrumentCall::kCalibrateBlack), 1);
        QCOMPARE(simulator_->CallCount(InstrumentCall::kCalibrateWhite), 1);
        QVERIFY(dialog_->Polling());
        QCOMPARE(simulator_->PendingPresses(), 0);
        // Two looks at the switch after the calibration: the press made during it is not
        // taken late.
        const int32_t looks = simulator_->CallCount(InstrumentCall::kButtonPressed);
        QTRY_VERIFY_WITH_TIMEOUT(simulator_->CallCount(InstrumentCall::kButtonPressed) >= looks + 2,
                                 kGuardMs);
        QCOMPARE(Selected(), 0);
        QCOMPARE(state_->accurateTargetMeasured[0], 0);
    }

    void aFailedCalibrationEndsOnlyTheCalibration() {
        simulator_->FailNext(InstrumentCall::kCalibrateBlack, 5);
        ModalAnswer<CCalibrateDlg> calibrate(
            [](CCalibrateDlg* calibration) { Click(calibration, "button1000"); });
        Click(dialog_.get(), "button1001");
        QVERIFY(calibrate.Answered());
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() == nullptr ||
                                     QApplication::activeModalWidget() == dialog_.get(),
                                 kGuardMs);
        QCOMPARE(prompts_.errors, QStringList({kDeviceErrorMessage}));
        QVERIFY(dialog_->isVisible());
        QVERIFY(dialog_->Polling());
        MeasureWithPanel(dialog_.get(), 50.0, 0.0, 0.0);
        QCOMPARE(Selected(), 1);
    }
};

}  // namespace vellicor

// Supplies main and runs the slots. The Q_OBJECT class is defined in this source file rather than
// a header, so the moc output has to be included after it.
QTEST_MAIN(vellicor::AccurateModeDlgTest)
#include "AccurateModeDlgTest.moc"
