// Chart mode walked in the window: the fourth mode button, the chart dialog with its files
// and summary, Choose Profile and Generate Profile; the profile written is the one the command
// line writes from the same files.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <memory>

#include "engine/ChartAdjustAim.h"
#include "fixtures/ProfileGenerator.h"
#include "fixtures/ProoferProfiles.h"
#include "fixtures/TempDir.h"
#include "gui/ChartFiles.h"
#include "gui/ChartModeDlg.h"
#include "gui/GuiTestSupport.h"
#include "gui/MainFrm.h"
#include "gui/ReportPreview.h"
#include "gui/VellicorApp.h"
#include "gui/VellicorView.h"
#include "workflow/AdjustSession.h"
#include "workflow/SystemTexts.h"

namespace vellicor {

using guitest::Child;
using guitest::Click;
using guitest::ModalAnswer;
using guitest::ProfileWithoutDate;

class ChartModeDlgTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<fixtures::TempDir> dir_;
    std::unique_ptr<AdjustSession> session_;
    guitest::ScriptedPrompts prompts_;
    std::unique_ptr<CVellicorApp> app_;
    std::string profile_;
    guitest::ChartFiles files_;

    CVellicorView* View() const { return app_->MainFrame()->View(); }
    QPushButton* Button(const char* name) const { return Child<QPushButton>(View(), name); }

    static QString Summary(CChartModeDlg* dialog) {
        return Child<QLabel>(dialog, "labelSummary")->text();
    }

    std::string Cli(const QStringList& arguments, const std::string& name) {
        std::filesystem::create_directories(dir_->path() / "cli");
        const std::string output = (dir_->path() / "cli" / name).string();
        QProcess cli;
        cli.start(QStringLiteral(VELLICOR_CLI),
                  arguments + QStringList{QString::fromStdString(profile_), "-o",
                                          QString::fromStdString(output)});
        if (!cli.waitForFinished(60000) || cli.exitCode() != 0) {
            qWarning("%s", cli.readAllStandardError().constData());
            return {};
        }
        return output;
    }

  private slots:
    void init() {
        dir_ = std::make_unique<fixtures::TempDir>();
        profile_ = dir_->File("Studio Printer.icc");
        fixtures::GeneratorOptions options;
        options.lut16Tables = true;
        QVERIFY(fixtures::WriteBytesToFile(profile_, fixtures::GenerateProfile(options)));
        QVERIFY(guitest::WriteChartFiles(dir_->path().string(), &files_));
        session_ = AdjustSession::Create();
        prompts_ = guitest::ScriptedPrompts();
        app_ = std::make_unique<CVellicorApp>(session_.get(), &prompts_);
        QVERIFY(app_->InitInstance());
    }

    void cleanup() { app_.reset(); }

    void fromTheFilesToTheSavedProfile() {
        QVERIFY(Button("button1010")->isEnabled());
        ModalAnswer<CChartModeDlg> chart([&](CChartModeDlg* dialog) {
            auto* ok = Child<QPushButton>(dialog, "button1");
            QVERIFY(!ok->isEnabled());  // nothing chosen yet
            prompts_.openAnswers << QString::fromStdString(files_.target);
            Click(dialog, "button1101");
            QVERIFY(!ok->isEnabled());  // a target alone pairs with nothing
            prompts_.openAnswers << QString::fromStdString(files_.printer);
            Click(dialog, "button1111");
            QCOMPARE(Child<QLineEdit>(dialog, "edit1110")->text(), QStringLiteral("printer.ti3"));
            QVERIFY(ok->isEnabled());
            QVERIFY2(Summary(dialog).contains(QStringLiteral("24 patches paired by SAMPLE_ID")),
                     qPrintable(Summary(dialog)));
            QVERIFY(Summary(dialog).contains(QStringLiteral("Target - Printer: dE00 mean")));
            Click(dialog, "button1");
        });
        Click(View(), "button1010");
        QVERIFY(chart.Answered());
        QCOMPARE(prompts_.errors, QStringList());
        QCOMPARE(session_->work.adjustMode, kModeChart);
        QCOMPARE(session_->work.chartPatches.size(), size_t{24});
        QCOMPARE(Child<QLineEdit>(View(), "edit1004")->text(),
                 QString::fromUtf8(ModeName(kModeChart)));
        QVERIFY(Button("button1003")->isEnabled());

        prompts_.openAnswers << QString::fromStdString(profile_);
        Click(View(), "button1003");
        QCOMPARE(prompts_.errors, QStringList());
        QVERIFY(Button("button1007")->isEnabled());
        const std::string written = dir_->File("chart.icm");
        prompts_.saveAnswers << QString::fromStdString(written);
        Click(View(), "button1007");
        QCOMPARE(prompts_.errors, QStringList());

        const std::string expected =
            Cli({"chart", "--target", QString::fromStdString(files_.target), "--printer",
                 QString::fromStdString(files_.printer)},
                "chart.icm");
        QVERIFY(!expected.empty());
        QCOMPARE(ProfileWithoutDate(written), ProfileWithoutDate(expected));
        QVERIFY(ProfileWithoutDate(written) != ProfileWithoutDate(profile_));
    }

    // The adjusted printer takes the printer's place in the correction; a file that cannot be
    // read is said in the summary and keeps OK disabled; Cancel leaves the form as it was.
    void adjustedPrinterUnreadableFilesAndCancel() {
        ModalAnswer<CChartModeDlg> chart([&](CChartModeDlg* dialog) {
            auto* ok = Child<QPushButton>(dialog, "button1");
            prompts_.openAnswers << QString::fromStdString(files_.target)
                                 << QString::fromStdString(files_.printer)
                                 << QString::fromStdString(files_.adjusted);
            Click(dialog, "button1101");
            Click(dialog, "button1111");
            Click(dialog, "button1121");
            QVERIFY(ok->isEnabled());
            QVERIFY2(Summary(dialog).contains(QStringLiteral("Target - Printer(Adjusted)")),
                     qPrintable(Summary(dialog)));
            const ChartImportReport& report = dialog->Sheet().Report();
            QVERIFY(report.adjusted.mean < report.printer.mean);

            prompts_.openAnswers << QString::fromStdString(dir_->File("missing.ti3"));
            Click(dialog, "button1111");
            QVERIFY(!ok->isEnabled());
            QVERIFY2(Summary(dialog).contains(QString::fromUtf8(kReadErrorMessage)),
                     qPrintable(Summary(dialog)));
            QVERIFY(Summary(dialog).contains(QStringLiteral("missing.ti3")));
            Click(dialog, "button2");
        });
        Click(View(), "button1010");
        QVERIFY(chart.Answered());
        QVERIFY(!Button("button1003")->isEnabled());
        QCOMPARE(Child<QLineEdit>(View(), "edit1004")->text(), QString());
        QVERIFY(session_->work.chartPatches.empty());
    }

    // Repeated readings in the dialog's summary, refused there when far apart; after Choose
    // Profile the window says what the pass leaves against the noise the repeats tell.
    void repeatsInTheDialogAndTheVerdictInTheWindow() {
        // Patches A2 .. A7 read twice, 1.2 L* apart around their colour (about 1 dE00).
        const auto withRepeats = [](double drift, double apart) {
            CgatsExport chart = guitest::Chart(drift);
            for (size_t i = 1; i <= 6; ++i) {
                CgatsPatch again = chart.patches[i];
                chart.patches[i].lab[0] -= apart / 2;
                again.lab[0] += apart / 2;
                chart.patches.push_back(again);
            }
            return chart;
        };
        const std::string target = dir_->File("target repeats.ti3");
        const std::string printer = dir_->File("printer repeats.ti3");
        const std::string far = dir_->File("far apart.ti3");
        QCOMPARE(WriteCgatsFile(target, withRepeats(0.0, 1.2)), 0);
        QCOMPARE(WriteCgatsFile(printer, withRepeats(2.5, 1.2)), 0);
        QCOMPARE(WriteCgatsFile(far, withRepeats(2.5, 6.0)), 0);
        ModalAnswer<CChartModeDlg> chart([&](CChartModeDlg* dialog) {
            auto* ok = Child<QPushButton>(dialog, "button1");
            prompts_.openAnswers << QString::fromStdString(target) << QString::fromStdString(far);
            Click(dialog, "button1101");
            Click(dialog, "button1111");
            QVERIFY(!ok->isEnabled());
            QVERIFY2(Summary(dialog).contains(QStringLiteral("is read 2 times, far apart: L* ")),
                     qPrintable(Summary(dialog)));
            QVERIFY(Summary(dialog).contains(QStringLiteral(" (line ")));
            prompts_.openAnswers << QString::fromStdString(printer);
            Click(dialog, "button1111");
            QVERIFY(ok->isEnabled());
            QVERIFY2(Summary(dialog).contains(QStringLiteral(
                         "Repeated readings: target: 6 patches read more than once (12 readings)")),
                     qPrintable(Summary(dialog)));
            QVERIFY(Summary(dialog).contains(QStringLiteral("; printer: 6 patches")));
            QVERIFY(Summary(dialog).contains(QStringLiteral(
                "dE00 between two readings of one colour, from the files' repeated readings")));
            Click(dialog, "button1");
        });
        Click(View(), "button1010");
        QVERIFY(chart.Answered());
        QCOMPARE(prompts_.errors, QStringList());
        QCOMPARE(session_->work.chartPatches.size(), size_t{24});
        auto* pass = Child<QLabel>(app_->MainFrame()->Preview(), "previewChartPass");
        QVERIFY(pass->isHidden());

        prompts_.openAnswers << QString::fromStdString(profile_);
        Click(View(), "button1003");
        QCOMPARE(prompts_.errors, QStringList());
        QVERIFY(!pass->isHidden());
        QVERIFY2(
            pass->text().startsWith(QStringLiteral("A2B1 at the patches, predicted: dE00 mean ")),
            qPrintable(pass->text()));
        QVERIFY(pass->text().contains(QStringLiteral("\nMeasuring noise: ")));
        QVERIFY2(
            pass->text().endsWith(QStringLiteral("\nthe remaining difference is within the "
                                                 "measuring noise: another pass will not help")),
            qPrintable(pass->text()));
    }

    // A printer on a darker paper: both papers are shown, OK waits for an aim, and the aim
    // chosen is the one the correction takes.
    void differentPapersAskForAnAim() {
        CgatsExport darker = guitest::Chart(0.0);
        for (CgatsPatch& patch : darker.patches) {
            patch.lab[0] -= 3.0;
        }
        const std::string printer = dir_->File("darker.ti3");
        QCOMPARE(WriteCgatsFile(printer, darker), 0);
        ModalAnswer<CChartModeDlg> chart([&](CChartModeDlg* dialog) {
            auto* ok = Child<QPushButton>(dialog, "button1");
            auto* aim = Child<QComboBox>(dialog, "comboAim");
            QCOMPARE(aim->currentIndex(), -1);
            prompts_.openAnswers << QString::fromStdString(files_.target)
                                 << QString::fromStdString(printer);
            Click(dialog, "button1101");
            Click(dialog, "button1111");
            QVERIFY2(Summary(dialog).contains(QStringLiteral("Paper: target L* ")),
                     qPrintable(Summary(dialog)));
            QVERIFY2(Summary(dialog).contains(QStringLiteral("choose the aim: relative")),
                     qPrintable(Summary(dialog)));
            QVERIFY(!ok->isEnabled());
            aim->setCurrentIndex(aim->findData(kChartAimRelative));
            QVERIFY(ok->isEnabled());
            QVERIFY(!Summary(dialog).contains(QStringLiteral("choose the aim")));
            Click(dialog, "button1");
        });
        Click(View(), "button1010");
        QVERIFY(chart.Answered());
        QCOMPARE(prompts_.errors, QStringList());
        QCOMPARE(session_->work.adjustMode, kModeChart);
        QCOMPARE(session_->work.chartAim, kChartAimRelative);
    }

    // A proofer's profile: one that is no output profile keeps OK disabled with its cause; a
    // usable one has the summary count the patches beyond its reach, and the profile written
    // is the one the command line writes with --proofer.
    void aProofersProfileBoundsWhatThePatchesAsk() {
        const std::string scanner = dir_->File("scanner.icc");
        QVERIFY(fixtures::WriteBytesToFile(
            scanner,
            fixtures::SmallGamutProofer(45.0, 200.0, fixtures::ProoferVariant::kInputClass)));
        const std::string proofer = dir_->File("newsprint.icc");
        QVERIFY(fixtures::WriteBytesToFile(proofer, fixtures::SmallGamutProofer(45.0)));
        ModalAnswer<CChartModeDlg> chart([&](CChartModeDlg* dialog) {
            auto* ok = Child<QPushButton>(dialog, "button1");
            prompts_.openAnswers << QString::fromStdString(files_.target)
                                 << QString::fromStdString(files_.printer)
                                 << QString::fromStdString(scanner);
            Click(dialog, "button1101");
            Click(dialog, "button1111");
            QVERIFY(ok->isEnabled());
            QVERIFY(!Summary(dialog).contains(QStringLiteral("Proofer")));
            Click(dialog, "button1131");
            QCOMPARE(Child<QLineEdit>(dialog, "edit1130")->text(), QStringLiteral("scanner.icc"));
            QVERIFY2(Summary(dialog).contains(QStringLiteral("it is no output (printer) profile")),
                     qPrintable(Summary(dialog)));
            QVERIFY(!ok->isEnabled());
            Click(dialog, "button1132");
            QVERIFY(Child<QLineEdit>(dialog, "edit1130")->text().isEmpty());
            QVERIFY(ok->isEnabled());
            prompts_.openAnswers << QString::fromStdString(proofer);
            Click(dialog, "button1131");
            QVERIFY(ok->isEnabled());
            const int outside = dialog->Sheet().OutOfReach();
            QVERIFY2(outside > 0 && outside < guitest::kChartPatches, qPrintable(Summary(dialog)));
            QVERIFY2(Summary(dialog).contains(QStringLiteral("Proofer: %1 of %2 patches out of its "
                                                             "reach")
                                                  .arg(outside)
                                                  .arg(guitest::kChartPatches)),
                     qPrintable(Summary(dialog)));
            Click(dialog, "button1");
        });
        Click(View(), "button1010");
        QVERIFY(chart.Answered());
        QCOMPARE(prompts_.errors, QStringList());
        QVERIFY(!session_->work.chartProofer.empty());

        prompts_.openAnswers << QString::fromStdString(profile_);
        Click(View(), "button1003");
        QCOMPARE(prompts_.errors, QStringList());
        const std::string written = dir_->File("bounded.icm");
        prompts_.saveAnswers << QString::fromStdString(written);
        Click(View(), "button1007");
        QCOMPARE(prompts_.errors, QStringList());

        const QStringList files = {"--target", QString::fromStdString(files_.target), "--printer",
                                   QString::fromStdString(files_.printer)};
        const std::string bounded =
            Cli(QStringList{"chart", "--proofer", QString::fromStdString(proofer)} + files,
                "bounded.icm");
        const std::string plain = Cli(QStringList{"chart"} + files, "plain.icm");
        QVERIFY(!bounded.empty() && !plain.empty());
        QCOMPARE(ProfileWithoutDate(written), ProfileWithoutDate(bounded));
        QVERIFY(ProfileWithoutDate(written) != ProfileWithoutDate(plain));
    }
};

}  // namespace vellicor

QTEST_MAIN(vellicor::ChartModeDlgTest)
#include "ChartModeDlgTest.moc"
