// What the measuring dialogs leave behind them: a cancelled dialog's readings are gone, and
// what a dialog writes comes back.

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <memory>

#include "fixtures/ProfileGenerator.h"
#include "fixtures/TempDir.h"
#include "gui/AccurateModeDlg.h"
#include "gui/ChartFiles.h"
#include "gui/ChartModeDlg.h"
#include "gui/GuiTestSupport.h"
#include "gui/ImportDlg.h"
#include "gui/MeasurementDlgSupport.h"
#include "gui/SimulatorPanel.h"
#include "gui/SpotColorDlg.h"
#include "measure/MeasurementFile.h"
#include "measure/MeasurementImport.h"
#include "work/AdjustWork.h"
#include "workflow/AdjustSession.h"
#include "workflow/SystemTexts.h"

namespace vellicor {

using guitest::Child;
using guitest::Click;
using guitest::kGuardMs;
using guitest::MeasureWithPanel;
using guitest::Patch;

class MeasuredWorkTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<fixtures::TempDir> dir_;
    std::unique_ptr<AdjustSession> session_;
    guitest::ScriptedPrompts prompts_;

    template <typename Dialog>
    std::unique_ptr<Dialog> Open() {
        auto dialog = std::make_unique<Dialog>(session_.get(), &prompts_, nullptr);
        [&] {
            QVERIFY(dialog->OpenInstrument());
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog.get(), kGuardMs));
        }();
        return dialog;
    }

    // Target and Printer of the first row (patches 1048 and 1049 in both dialogs).
    static void MeasureFirstRow(CMeasurementDlg* dialog, double l) {
        QTest::mouseClick(Patch(dialog, 1048), Qt::LeftButton);
        MeasureWithPanel(dialog, l, 40.0, 10.0);
        QTest::mouseClick(Patch(dialog, 1049), Qt::LeftButton);
        MeasureWithPanel(dialog, l - 2, 35.0, 12.0);
    }

    static void TypeCmyk(CSpotColorDlg* dialog, int row, const QStringList& cmyk) {
        for (int channel = 0; channel < 4; ++channel) {
            auto* field = dialog->findChild<QLineEdit*>(
                QStringLiteral("edit") + QString::number(CSpotColorDlg::CmykFieldId(row, channel)));
            QTest::keyClicks(field, cmyk[channel]);
        }
    }

  private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init() {
        dir_ = std::make_unique<fixtures::TempDir>();
        session_ = AdjustSession::Create();
        InitAdjustWork(&session_->work);
        prompts_ = guitest::ScriptedPrompts();
        guitest::FreshSimulator();
    }

    void cleanup() { SetActiveInstrumentDriver(nullptr); }

    // Readings of an accurate dialog that was cancelled (after an OK whose save was cancelled)
    // must not reach the spot dialog's data file, nor the record.
    void cancelledDialogsReadingsAreGone() {
        {
            auto accurate = Open<CAccurateModeDlg>();
            MeasureFirstRow(accurate.get(), 60.0);
            Click(accurate.get(), "button1");  // OK: the save dialog is cancelled
            QCOMPARE(prompts_.saveAsked, 1);
            QVERIFY(accurate->isVisible());
            Click(accurate.get(), "button2");  // Cancel; the question is answered "Discard"
            QVERIFY(!accurate->isVisible());
        }
        QCOMPARE(session_->work.accuratePatchCount, 0);
        QCOMPARE(session_->work.accurateTargetCount, 0);
        QCOMPARE(session_->work.accurateTargetLab[0][0], 0.0f);

        const std::string data = dir_->File("spot.txt");
        {
            auto spot = Open<CSpotColorDlg>();
            TypeCmyk(spot.get(), 0, {"0", "100", "100", "0"});
            MeasureFirstRow(spot.get(), 50.0);
            prompts_.saveAnswers << QString::fromStdString(data);
            Click(spot.get(), "button1");
            QVERIFY(prompts_.errors.isEmpty());
            QVERIFY(!spot->isVisible());
        }
        auto readBack = std::make_unique<AdjustWork>();
        MeasurementFileReport report;
        QCOMPARE(ReadMeasurementFile(readBack.get(), data, &report), 0);
        QCOMPARE(report.labRevRows, 0);
        QCOMPARE(readBack->accuratePatchCount, 0);
        QCOMPARE(readBack->spotCount, 1);
    }

    // Export asks one name, writes a file per column named after it, and asks once before
    // replacing what an earlier export wrote.
    void exportAsksOnceForAllItsFiles() {
        auto accurate = Open<CAccurateModeDlg>();
        MeasureFirstRow(accurate.get(), 60.0);
        const QString chosen = QString::fromStdString(dir_->File("proof.ti3"));
        prompts_.saveAnswers = {chosen};
        Click(accurate.get(), "button1003");
        QCOMPARE(prompts_.errors, QStringList());
        QCOMPARE(prompts_.saveAsked, 1);
        QCOMPARE(prompts_.proposed, QStringLiteral("Vellicor.ti3"));
        const std::string target = dir_->File("proof Target.ti3");
        const std::string printer = dir_->File("proof Printer.ti3");
        QVERIFY(std::filesystem::exists(target));
        QVERIFY(std::filesystem::exists(printer));
        QVERIFY(!std::filesystem::exists(dir_->File("proof Adjusted.ti3")));
        QVERIFY(prompts_.replaceAsked.isEmpty());

        // Again, choosing a file the last export wrote: one question names both; No keeps them.
        QVERIFY(fixtures::WriteBytesToFile(printer, {'o', 'l', 'd'}));
        prompts_.saveAnswers = {QString::fromStdString(target)};
        prompts_.replaceAnswers = {false};
        Click(accurate.get(), "button1003");
        QCOMPARE(prompts_.saveAsked, 2);
        QCOMPARE(prompts_.replaceAsked.size(), 1);
        QVERIFY(prompts_.replaceAsked[0].contains(QString::fromStdString(target)));
        QVERIFY(prompts_.replaceAsked[0].contains(QString::fromStdString(printer)));
        QCOMPARE(fixtures::ReadFileBytes(printer), std::vector<uint8_t>({'o', 'l', 'd'}));
        // Yes replaces both.
        prompts_.saveAnswers = {chosen};
        prompts_.replaceAnswers = {true};
        Click(accurate.get(), "button1003");
        QCOMPARE(prompts_.replaceAsked.size(), 2);
        QVERIFY(fixtures::ReadFileBytes(printer).size() > 3);
        QCOMPARE(prompts_.errors, QStringList());
        accurate->reject();
    }

    // The accurate rows' export carries no CMYK: Import and the command line read it back,
    // pairing by id; spot colours, which need CMYK, refuse it with the cause.
    void accurateExportComesBack() {
        {
            auto accurate = Open<CAccurateModeDlg>();
            MeasureFirstRow(accurate.get(), 60.0);
            QTest::mouseClick(Patch(accurate.get(), 1051), Qt::LeftButton);
            MeasureWithPanel(accurate.get(), 30.0, -20.0, 5.0);
            QTest::mouseClick(Patch(accurate.get(), 1052), Qt::LeftButton);
            MeasureWithPanel(accurate.get(), 33.0, -18.0, 4.0);
            prompts_.saveAnswers = {QString::fromStdString(dir_->File("proof.ti3"))};
            Click(accurate.get(), "button1003");
            QCOMPARE(prompts_.errors, QStringList());
            accurate->reject();
        }
        const QString target = QString::fromStdString(dir_->File("proof Target.ti3"));
        const QString printer = QString::fromStdString(dir_->File("proof Printer.ti3"));
        QVERIFY(QFileInfo::exists(target));
        QVERIFY(QFileInfo::exists(printer));

        {
            auto accurate = Open<CAccurateModeDlg>();
            QString summary;
            guitest::ModalAnswer<CImportDlg> answer([&](CImportDlg* import) {
                prompts_.openAnswers = {target, printer};
                Click(import, "browseTarget");
                Click(import, "browsePrinter");
                summary = QString::fromStdString(import->Picker().Summary());
                QCOMPARE(import->Picker().PairCount(), 2);
                Click(import, "buttonImport");
            });
            Click(accurate.get(), "button1002");
            QVERIFY(answer.Answered());
            QCOMPARE(prompts_.errors, QStringList());
            QCOMPARE(session_->work.accurateTargetCount, 2);
            QVERIFY(std::abs(session_->work.accurateTargetLab[1][0] - 30.0f) < 0.5f);
            QVERIFY(std::abs(session_->work.accuratePrinterLab[1][0] - 33.0f) < 0.5f);
            accurate->reject();
        }

        const std::string profile = dir_->File("printer.icc");
        QVERIFY(fixtures::WriteBytesToFile(profile, fixtures::GenerateProfile({})));
        const auto run = [&](const char* mode) {
            QProcess cli;
            cli.start(
                QStringLiteral(VELLICOR_CLI),
                {mode, "--target", target, "--printer", printer, QString::fromStdString(profile),
                 "-o", QString::fromStdString(dir_->File(std::string(mode) + ".icm"))});
            [&] { QVERIFY(cli.waitForFinished(60000)); }();
            return std::make_pair(cli.exitCode(), QString::fromUtf8(cli.readAllStandardError()));
        };
        const auto accurate = run("accurate");
        QVERIFY2(accurate.first == 0, qPrintable(accurate.second));
        const auto spot = run("spot");
        QCOMPARE(spot.first, 1);
        QVERIFY2(spot.second.contains(QStringLiteral("CMYK")), qPrintable(spot.second));
    }

    // Where a second pass's Printer(Adjusted) is given, the dialog says which profile to
    // choose: the original for the measuring modes, the first pass's output for a chart.
    void secondPassSaysWhichProfileToChoose() {
        const auto noteShown = [](CMeasurementDlg* dialog) {
            auto* note = Child<QLabel>(dialog, "secondPassNote");
            return note != nullptr && note->isVisible() &&
                   note->text() == QString::fromUtf8(kSecondPassOriginalNote);
        };
        {
            auto accurate = Open<CAccurateModeDlg>();
            QVERIFY(!noteShown(accurate.get()));
            Click(accurate.get(), "check1083");
            QVERIFY(noteShown(accurate.get()));
            Click(accurate.get(), "check1083");
            QVERIFY(!noteShown(accurate.get()));
            accurate->reject();
        }
        {
            auto spot = Open<CSpotColorDlg>();
            QVERIFY(!noteShown(spot.get()));
            Click(spot.get(), "check1083");
            QVERIFY(noteShown(spot.get()));
            spot->reject();
        }
        guitest::ChartFiles files;
        QVERIFY(guitest::WriteChartFiles(dir_->path().string(), &files));
        CChartModeDlg chart(session_.get(), &prompts_, nullptr);
        chart.show();
        const auto summary = [&chart] { return Child<QLabel>(&chart, "labelSummary")->text(); };
        prompts_.openAnswers = {QString::fromStdString(files.target),
                                QString::fromStdString(files.printer)};
        Click(&chart, "button1101");
        Click(&chart, "button1111");
        QVERIFY(!summary().contains(QString::fromUtf8(kSecondPassOutputNote)));
        prompts_.openAnswers = {QString::fromStdString(files.adjusted)};
        Click(&chart, "button1121");
        QVERIFY2(summary().contains(QString::fromUtf8(kSecondPassOutputNote)),
                 qPrintable(summary()));
    }

    // The simulated instrument's panel opens beside its dialog, wholly on the screen, follows
    // the dialog when it moves (to its other side where the screen ends), and stays shown after
    // its button is pressed; a place the user gives it is kept.
    void simulatorPanelStaysBesideItsDialog() {
        auto accurate = Open<CAccurateModeDlg>();
        CSimulatorPanel* panel = accurate->SimulatorPanel();
        QVERIFY(panel != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), kGuardMs);
        const QRect area = accurate->screen()->availableGeometry();
        const auto besideAndOnScreen = [&] {
            const QRect frame = panel->frameGeometry();
            return area.contains(frame) && !frame.intersects(accurate->frameGeometry());
        };
        accurate->move(area.topLeft());
        QTRY_VERIFY_WITH_TIMEOUT(besideAndOnScreen(), kGuardMs);
        QVERIFY(panel->frameGeometry().left() > accurate->frameGeometry().right());

        accurate->move(area.right() + 1 - accurate->frameGeometry().width(), area.top() + 20);
        QTRY_VERIFY_WITH_TIMEOUT(besideAndOnScreen(), kGuardMs);
        QVERIFY(panel->frameGeometry().right() < accurate->frameGeometry().left());

        Click(panel, "simPress");
        QVERIFY(panel->isVisible());

        const QPoint chosen(area.left() + 5, area.bottom() - panel->frameGeometry().height());
        panel->move(chosen);
        accurate->move(area.topLeft());
        QCOMPARE(panel->pos(), chosen);
        accurate->reject();
    }

    // The spot dialog's Import and `spot --target --printer` without --rows choose the same
    // rows from the same files: as many as the dialog has.
    void spotImportAndCommandLineTakeTheSameRows() {
        guitest::ChartFiles files;
        QVERIFY(guitest::WriteChartFiles(dir_->path().string(), &files));
        QVERIFY(guitest::kChartPatches > kSpotRows);
        QStringList labels;
        {
            auto spot = Open<CSpotColorDlg>();
            guitest::ModalAnswer<CImportDlg> answer([&](CImportDlg* import) {
                prompts_.openAnswers = {QString::fromStdString(files.target),
                                        QString::fromStdString(files.printer)};
                Click(import, "browseTarget");
                Click(import, "browsePrinter");
                for (const int32_t pair : import->Picker().ChosenPairs()) {
                    labels << QString::fromStdString(
                        PairLabel(import->Picker().Pairs()[static_cast<size_t>(pair)]));
                }
                Click(import, "buttonImport");
            });
            Click(spot.get(), "button1002");
            QVERIFY(answer.Answered());
            QCOMPARE(session_->work.spotCount, kSpotRows);
            spot->reject();
        }
        QCOMPARE(labels.size(), kSpotRows);

        const std::string profile = dir_->File("printer.icc");
        QVERIFY(fixtures::WriteBytesToFile(profile, fixtures::GenerateProfile({})));
        QProcess cli;
        cli.start(QStringLiteral(VELLICOR_CLI),
                  {"spot", "--target", QString::fromStdString(files.target), "--printer",
                   QString::fromStdString(files.printer), "--reduce-strong", "no",
                   QString::fromStdString(profile), "-o",
                   QString::fromStdString(dir_->File("spot.icm"))});
        QVERIFY(cli.waitForFinished(60000));
        const QString out = QString::fromUtf8(cli.readAllStandardOutput());
        QCOMPARE(cli.exitCode(), 0);
        const qsizetype listed = out.indexOf(
            QStringLiteral("rows: %1 of %2 pairs").arg(kSpotRows).arg(guitest::kChartPatches));
        QVERIFY2(listed >= 0, qPrintable(out));
        for (const QString& label : labels) {
            QVERIFY2(out.indexOf(QLatin1Char(' ') + label, listed) >= 0, qPrintable(label));
        }
    }
};

}  // namespace vellicor

QTEST_MAIN(vellicor::MeasuredWorkTest)
#include "MeasuredWorkTest.moc"
