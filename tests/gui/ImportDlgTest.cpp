// "Import..." in both measuring dialogs through the real widgets: files chosen with Browse,
// the list pre-chosen and bounded by the dialog's rows, sorting by the difference, and the
// chosen pairs in the grid (and the spot dialog's CMYK fields) as if measured.

#include "gui/ImportDlg.h"

#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <cmath>
#include <memory>
#include <vector>

#include "fixtures/TempDir.h"
#include "gui/AccurateModeDlg.h"
#include "gui/ChartFiles.h"
#include "gui/ColourPatch.h"
#include "gui/GuiTestSupport.h"
#include "gui/MeasurementDlgSupport.h"
#include "gui/SpotColorDlg.h"
#include "workflow/AdjustSession.h"
#include "workflow/ModeTable.h"
#include "workflow/SystemTexts.h"

namespace vellicor {

using guitest::Child;
using guitest::Click;
using guitest::kGuardMs;

namespace {

// Fills the measuring dialogs' grids from chart files instead of an instrument and checks the
// result in the sheet, the session's record and the exported text. init() gives a test new chart
// files, a new session and an emptied script. A test then sets up a ModalAnswer before the click
// that opens the picker, because that click returns only after the picker has closed. The answer's
// lambda keeps the checked pair numbers in a local vector, and the code after the click uses them
// as indexes into a chart built again in memory.
QTableWidget* Table(CImportDlg* dialog) {
    return Child<QTableWidget>(dialog, "tablePairs");
}

// The pair number comes from the item's user data, not from its row, since sorting the table moves
// rows about. The result is sorted, so it does not depend on the order shown: checked rows holding
// pairs 7, 2 and 5 give 2, 5, 7.
std::vector<int32_t> CheckedPairs(QTableWidget* table) {
    std::vector<int32_t> pairs;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 0)->checkState() == Qt::Checked) {
            pairs.push_back(table->item(row, 0)->data(Qt::UserRole).toInt());
        }
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

}  // namespace

class ImportDlgTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<fixtures::TempDir> dir_;
    std::unique_ptr<AdjustSession> session_;
    guitest::ScriptedPrompts prompts_;
    guitest::ChartFiles files_;

    // Chooses the files with Browse, as a user does.
    void ChooseFiles(CImportDlg* dialog, bool adjusted) {
        // The script hands out names in order, so the target has to be browsed before the printer
        // file. Assigning the list also drops any answer left from before.
        prompts_.openAnswers = {QString::fromStdString(files_.target),
                                QString::fromStdString(files_.printer)};
        Click(dialog, "browseTarget");
        Click(dialog, "browsePrinter");
        if (adjusted) {
            prompts_.openAnswers = {QString::fromStdString(files_.adjusted)};
            Click(dialog, "browseAdjusted");
        }
    }

  private slots:
    void init() {
        dir_ = std::make_unique<fixtures::TempDir>();
        // The test needs the paths that are put into files_ here. When this check fails, Qt Test
        // skips the test function instead of running it without charts.
        QVERIFY(guitest::WriteChartFiles(dir_->path().string(), &files_));
        session_ = AdjustSession::Create();
        InitAdjustWork(&session_->work);
        prompts_ = guitest::ScriptedPrompts();
        guitest::FreshSimulator();
    }

    void AccurateTakesThreeRowsWithTheAdjustedColumn() {
        CAccurateModeDlg dialog(session_.get(), &prompts_, nullptr);
        QVERIFY(dialog.OpenInstrument());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, kGuardMs));
        std::vector<int32_t> chosen;
        bool checked = false;
        guitest::ModalAnswer<CImportDlg> answer([&](CImportDlg* import) {
            ChooseFiles(import, true);
            QTableWidget* table = Table(import);
            QCOMPARE(table->rowCount(), guitest::kChartPatches);
            QVERIFY(!table->isColumnHidden(static_cast<int>(PickerColumn::kAdjusted)));
            chosen = CheckedPairs(table);
            QCOMPARE(chosen.size(), size_t{kAccurateRows});
            QCOMPARE(chosen, import->Picker().ChosenPairs());
            // More pairs than rows: the summary says which the mode took first.
            QVERIFY(Child<QLabel>(import, "labelSummary")
                        ->text()
                        .contains(QStringLiteral("First chosen: ") +
                                  QString::fromLatin1(ModeRowOf(kModeAccurate)->rowChoice)));
            // A fourth row does not fit: the box stays empty.
            int free = 0;
            while (table->item(free, 0)->checkState() == Qt::Checked) {
                ++free;
            }
            table->item(free, 0)->setCheckState(Qt::Checked);
            QCOMPARE(table->item(free, 0)->checkState(), Qt::Unchecked);
            QCOMPARE(CheckedPairs(table), chosen);
            checked = true;
            Click(import, "buttonImport");
        });
        Click(&dialog, "button1002");
        QVERIFY(answer.Answered());
        QVERIFY(checked);
        QVERIFY(Child<QCheckBox>(&dialog, "check1083")->isChecked());
        const AdjustWork& work = session_->work;
        QCOMPARE(work.accurateTargetCount, kAccurateRows);
        QCOMPARE(work.accurateAdjustedCount, kAccurateRows);
        const CgatsExport target = guitest::Chart(0.0);
        for (int row = 0; row < kAccurateRows; ++row) {
            const CgatsPatch& patch = target.patches[static_cast<size_t>(chosen[row])];
            QVERIFY(std::abs(work.accurateTargetLab[static_cast<size_t>(row)][0] - patch.lab[0]) <
                    1e-3);
            for (int column = 0; column < kSheetColumns; ++column) {
                QVERIFY(dialog.Sheet().Measured(dialog.Sheet().Cell(column, row)));
                const QColor shown = guitest::Patch(&dialog, 1048 + 3 * row + column)->Colour();
                QVERIFY(shown != QColor(Qt::white));
            }
        }
        // Export writes the three columns as .ti3, named from one name.
        prompts_.saveAnswers = {QString::fromStdString(dir_->File("x.ti3"))};
        Click(&dialog, "button1003");
        QCOMPARE(prompts_.errors, QStringList());
        QCOMPARE(prompts_.saveAsked, 1);
        // Accurate rows carry no CMYK: ids and L*a*b* only.
        const CgatsExport adjustedChart = guitest::Chart(0.25);
        QFile file(QString::fromStdString(dir_->File("x Adjusted.ti3")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(file.readAll());
        QVERIFY(text.contains(QStringLiteral("SAMPLE_ID LAB_L LAB_A LAB_B")));
        QVERIFY(text.contains(QStringLiteral("NUMBER_OF_SETS 3")));
        for (int row = 0; row < kAccurateRows; ++row) {
            const auto& lab = adjustedChart.patches[static_cast<size_t>(chosen[row])].lab;
            const QString line = QString::number(row + 1) + QLatin1Char(' ') +
                                 QString::number(lab[0], 'f', 4) + QLatin1Char(' ') +
                                 QString::number(lab[1], 'f', 4);
            QVERIFY2(text.contains(line), qPrintable(line));
        }

        // As if measured: OK saves them.
        prompts_.saveAnswers = {QString::fromStdString(dir_->File("saved.txt"))};
        Click(&dialog, "button1");
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void SpotFillsItsCmykFieldsAndSortsByTheDifference() {
        CSpotColorDlg dialog(session_.get(), &prompts_, nullptr);
        QVERIFY(dialog.OpenInstrument());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, kGuardMs));
        std::vector<int32_t> chosen;
        guitest::ModalAnswer<CImportDlg> answer([&](CImportDlg* import) {
            ChooseFiles(import, false);
            QTableWidget* table = Table(import);
            QVERIFY(table->isColumnHidden(static_cast<int>(PickerColumn::kAdjusted)));
            QVERIFY(Child<QLabel>(import, "labelSummary")
                        ->text()
                        .contains(QStringLiteral("First chosen: ") +
                                  QString::fromLatin1(ModeRowOf(kModeSpot)->rowChoice)));
            const int deltaE = static_cast<int>(PickerColumn::kDeltaE);
            for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                table->sortItems(deltaE, order);
                for (int row = 1; row < table->rowCount(); ++row) {
                    const double before = table->item(row - 1, deltaE)->text().toDouble();
                    const double after = table->item(row, deltaE)->text().toDouble();
                    QVERIFY(order == Qt::AscendingOrder ? before <= after : before >= after);
                }
            }
            // Only two rows, chosen by hand.
            for (int row = 0; row < table->rowCount(); ++row) {
                table->item(row, 0)->setCheckState(row < 2 ? Qt::Checked : Qt::Unchecked);
            }
            chosen = CheckedPairs(table);
            QCOMPARE(chosen.size(), size_t{2});
            Click(import, "buttonImport");
        });
        Click(&dialog, "button1002");
        QVERIFY(answer.Answered());
        QCOMPARE(chosen.size(), size_t{2});
        QVERIFY(!Child<QCheckBox>(&dialog, "check1083")->isChecked());
        const CgatsExport target = guitest::Chart(0.0);
        for (int row = 0; row < kSpotRows; ++row) {
            for (int channel = 0; channel < 4; ++channel) {
                auto* field = dialog.findChild<QLineEdit*>(
                    QStringLiteral("edit") +
                    QString::number(CSpotColorDlg::CmykFieldId(row, channel)));
                const QString expected =
                    row < 2 ? QString::number(
                                  std::lround(target.patches[static_cast<size_t>(chosen[row])]
                                                  .cmyk[static_cast<size_t>(channel)]))
                            : QString();
                QCOMPARE(field->text(), expected);
            }
            QCOMPARE(dialog.Sheet().Measured(dialog.Sheet().Cell(kPrinterColumn, row)), row < 2);
        }

        // Cancel in the picker leaves the grid as it was.
        guitest::ModalAnswer<CImportDlg> cancelled(
            [](CImportDlg* import) { Click(import, "buttonCancel"); });
        Click(&dialog, "button1002");
        QVERIFY(cancelled.Answered());
        QVERIFY(dialog.Sheet().Measured(dialog.Sheet().Cell(kTargetColumn, 1)));
        QCOMPARE(session_->work.spotCount, 2);
    }
};

}  // namespace vellicor

QTEST_MAIN(vellicor::ImportDlgTest)
#include "ImportDlgTest.moc"
