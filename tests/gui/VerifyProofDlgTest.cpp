// "Verify Proof...": from the Proof menu, a proof imported from files is checked, its verdict,
// label and trend shown, and the report saved; a picture of the dialog is kept.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTest>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "fixtures/TempDir.h"
#include "gui/MainFrm.h"
#include "gui/SavedProfileDlg.h"
#include "gui/VellicorApp.h"
#include "gui/VerifyProofDlg.h"
#include "instrument/SimulatedInstrument.h"
#include "measure/CgatsFile.h"
#include "workflow/AdjustSession.h"

namespace vellicor {

using guitest::Child;
using guitest::kGuardMs;

namespace {

// `condition`: the file's MEASUREMENT_CONDITION, none when empty.
std::string Ti3(const fixtures::TempDir& dir, const std::string& name, double paperB,
                const std::string& condition = {}) {
    const std::string path = dir.File(name);
    char paper[64];
    std::snprintf(paper, sizeof paper, "1 0 0 0 0 95 0 %.2f\n", paperB);
    std::ofstream(path)
        << "CTI3\n"
        << (condition.empty() ? "" : "MEASUREMENT_CONDITION \"" + condition + "\"\n")
        << "NUMBER_OF_FIELDS 8\nBEGIN_DATA_FORMAT\nSAMPLE_ID CMYK_C CMYK_M CMYK_Y CMYK_K "
           "LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nNUMBER_OF_SETS 10\nBEGIN_DATA\n"
        << paper
        << "2 100 0 0 0 55 -37 -50\n3 0 100 0 0 48 74 -3\n4 0 0 100 0 89 -5 93\n"
           "5 0 0 0 100 16 0 0\n6 20 12 12 0 78 0 0.5\n7 40 27 27 0 62 0.5 0.5\n"
           "8 80 65 65 0 33 0 0\n9 40 0 20 0 70 -20 5\n10 0 40 20 20 60 30 5\nEND_DATA\n";
    return path;
}

}  // namespace

class VerifyProofDlgTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        QApplication::setOrganizationName(QStringLiteral("Vellicor"));
        QApplication::setApplicationName(QStringLiteral("Vellicor"));
    }

    void init() {
        dir_ = std::make_unique<fixtures::TempDir>();
        // The history is the test's own.
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dir_->File("data")));
    }

    void cleanup() { dir_.reset(); }

    void theProofMenuOpensTheDialog() {
        QSettings().clear();
        const std::unique_ptr<AdjustSession> session = AdjustSession::Create();
        guitest::ScriptedPrompts prompts;
        CVellicorApp app(session.get(), &prompts);
        QVERIFY(app.InitInstance());
        auto* menu = Child<QMenu>(app.MainFrame(), "menuProof");
        QVERIFY(menu != nullptr);
        auto* action = Child<QAction>(app.MainFrame(), "commandVerifyProof");
        QVERIFY(action != nullptr);
        QCOMPARE(action->text(), QStringLiteral("Verify Proof..."));
        QVERIFY(menu->actions().contains(action));
        bool opened = false;
        guitest::ModalAnswer<CVerifyProofDlg> answer([&](CVerifyProofDlg* dialog) {
            opened = dialog->windowTitle() == QStringLiteral("Verify Proof");
            dialog->accept();
        });
        action->trigger();
        QVERIFY(answer.Answered());
        QVERIFY(opened);
    }

    // Measured aims and a proof measured under different conditions are refused with the
    // reason and the choice to use them together; taken, the check is made.
    void mixedConditionsAreOfferedAsAChoice() {
        CVerifyProofDlg dialog(&prompts_);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, kGuardMs));
        auto* mixed = Child<QCheckBox>(&dialog, "checkMixedConditions");
        QVERIFY(mixed != nullptr && !mixed->isVisible());
        Child<QComboBox>(&dialog, "aimKind")->setCurrentIndex(1);
        Child<QLineEdit>(&dialog, "aimFile")
            ->setText(QString::fromStdString(Ti3(*dir_, "target-m0.ti3", -2, "M0")));
        Child<QLineEdit>(&dialog, "proofFile")
            ->setText(QString::fromStdString(Ti3(*dir_, "proof-m1.ti3", -2, "M1")));
        guitest::Click(&dialog, "verifyButton");
        QVERIFY(!dialog.Checked());
        QVERIFY2(Child<QLabel>(&dialog, "verdict")
                     ->text()
                     .contains(QStringLiteral("measured under different conditions")),
                 qPrintable(Child<QLabel>(&dialog, "verdict")->text()));
        QVERIFY(mixed->isVisible());

        guitest::Click(mixed);
        QVERIFY(dialog.Checked());
        QVERIFY(Child<QLabel>(&dialog, "verdict")->text().startsWith(QStringLiteral("PASS")));
        QVERIFY(mixed->isVisible());

        // A proof measured as its aims were: no choice to offer.
        Child<QLineEdit>(&dialog, "proofFile")
            ->setText(QString::fromStdString(Ti3(*dir_, "proof-m0.ti3", -2, "M0")));
        guitest::Click(&dialog, "verifyButton");
        QVERIFY(dialog.Checked());
        QVERIFY(!mixed->isVisible());
    }

    void aPassingThenAFailingProofShowTheirVerdictsAndTrend() {
        CVerifyProofDlg dialog(&prompts_);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, kGuardMs));
        const std::string target = Ti3(*dir_, "target.ti3", -2);
        Child<QComboBox>(&dialog, "aimKind")->setCurrentIndex(1);
        QVERIFY(!Child<QComboBox>(&dialog, "aimColorimetry")->isEnabled());
        Child<QLineEdit>(&dialog, "aimFile")->setText(QString::fromStdString(target));
        Child<QLineEdit>(&dialog, "proofFile")
            ->setText(QString::fromStdString(Ti3(*dir_, "same.ti3", -2)));
        Child<QLineEdit>(&dialog, "printerName")->setText(QStringLiteral("Proofer"));
        QVERIFY(!Child<QPushButton>(&dialog, "saveReport")->isEnabled());
        guitest::Click(&dialog, "verifyButton");

        QVERIFY(dialog.Checked());
        auto* table = Child<QTableWidget>(&dialog, "criteriaTable");
        QCOMPARE(table->rowCount(), 7);
        for (int row = 0; row < table->rowCount(); ++row) {
            QCOMPARE(table->item(row, 5)->text(), QStringLiteral("PASS"));
        }
        QVERIFY(Child<QLabel>(&dialog, "verdict")->text().startsWith(QStringLiteral("PASS")));
        QVERIFY(Child<QLineEdit>(&dialog, "proofLabel")
                    ->text()
                    .contains(QStringLiteral("| target target.ti3 | 10 patches | ISO 12647-7:2016 "
                                             "contract proof | PASS |")));

        // The paper of the next proof is yellower: only the paper fails.
        Child<QLineEdit>(&dialog, "proofFile")
            ->setText(QString::fromStdString(Ti3(*dir_, "yellow.ti3", 2.5)));
        guitest::Click(&dialog, "verifyButton");
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Paper white"));
        QCOMPARE(table->item(0, 5)->text(), QStringLiteral("FAIL"));
        for (int row = 1; row < table->rowCount(); ++row) {
            QCOMPARE(table->item(row, 5)->text(), QStringLiteral("PASS"));
        }
        QVERIFY(Child<QLabel>(&dialog, "verdict")->text().startsWith(QStringLiteral("FAIL")));
        QCOMPARE(dialog.Result().trend.size(), size_t{2});

        const QString page = QString::fromStdString(dir_->File("report.html"));
        QVERIFY(Child<QPushButton>(&dialog, "saveReport")->isEnabled());
        QVERIFY(dialog.SaveReport(page));
        std::ifstream in(page.toStdString());
        const std::string html((std::istreambuf_iterator<char>(in)), {});
        QVERIFY(html.find("Does the proof pass?") != std::string::npos);
        QVERIFY(html.find("2 checks, oldest left") != std::string::npos);

        const QDir shots(QStringLiteral(VELLICOR_SCREENSHOTS_DIR));
        QVERIFY(shots.mkpath(QStringLiteral(".")));
        QVERIFY(dialog.grab().save(shots.filePath(QStringLiteral("verify-proof.png"))));
    }

    void theNoteAfterAChartCorrectionOffersToVerifyTheNextProof() {
        guitest::ScriptedPrompts prompts;
        CSavedProfileDlg other(QStringLiteral("/tmp/adjusted.icm"), nullptr, &prompts);
        QVERIFY(Child<QPushButton>(&other, "verifyNextProof") == nullptr);
        CSavedProfileDlg chart(QStringLiteral("/tmp/adjusted.icm"), nullptr, &prompts, nullptr,
                               QString(), true);
        auto* verify = Child<QPushButton>(&chart, "verifyNextProof");
        QVERIFY(verify != nullptr);
        QVERIFY(Child<QLabel>(&chart, "verifyNote") != nullptr);
        bool opened = false;
        guitest::ModalAnswer<CVerifyProofDlg> answer([&](CVerifyProofDlg* dialog) {
            opened = true;
            dialog->accept();
        });
        chart.show();
        guitest::Click(verify);
        QVERIFY(answer.Answered());
        QVERIFY(opened);
    }

    void aWedgeMeasuredPatchByPatchIsTheProof() {
        CVerifyProofDlg dialog(&prompts_);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, kGuardMs));
        const std::string target = Ti3(*dir_, "target.ti3", -2);
        CgatsData wedge;
        QCOMPARE(ReadCgatsFile(target, &wedge), 0);
        // The target's own chart is the wedge measured.
        Child<QLineEdit>(&dialog, "wedgeFile")->setText(QString::fromStdString(target));
        guitest::Click(&dialog, "startMeasuring");
        QVERIFY(dialog.Sheet() != nullptr);
        SimulatedInstrument* simulator = ActiveSimulator();
        QVERIFY(simulator != nullptr);
        auto* next = Child<QLabel>(&dialog, "nextPatch");
        QVERIFY2(next->text().startsWith(QStringLiteral("Next: patch 1 of 10, C 0 M 0 Y 0 K 0")),
                 qPrintable(next->text()));
        for (size_t i = 0; i < wedge.patches.size(); ++i) {
            const auto& lab = wedge.patches[i].lab;
            // The first patch is read wrong, and measured again below.
            simulator->QueueReadingLab(static_cast<float>(lab[0]) - (i == 0 ? 10.0f : 0.0f),
                                       static_cast<float>(lab[1]), static_cast<float>(lab[2]));
            simulator->PressButton();
            QTRY_COMPARE_WITH_TIMEOUT(dialog.Sheet()->MeasuredCount(), static_cast<int32_t>(i + 1),
                                      10000);
        }
        QVERIFY(next->text().startsWith(QStringLiteral("All 10 patches")));
        Child<QListWidget>(&dialog, "wedgePatches")->setCurrentRow(0);
        guitest::Click(&dialog, "measureAgain");
        QCOMPARE(dialog.Sheet()->Next(), 0);
        QVERIFY(next->text().startsWith(QStringLiteral("Next: patch 1 of 10")));
        simulator->QueueReadingLab(95, 0, -2);
        simulator->PressButton();
        QTRY_VERIFY_WITH_TIMEOUT(dialog.Sheet()->Complete(), kGuardMs);
        QVERIFY(Child<QListWidget>(&dialog, "wedgePatches")
                    ->item(0)
                    ->text()
                    .contains(QStringLiteral("L*a*b* 95.00 0.00 -2.00")));

        Child<QComboBox>(&dialog, "aimKind")->setCurrentIndex(1);
        Child<QLineEdit>(&dialog, "aimFile")->setText(QString::fromStdString(target));
        guitest::Click(&dialog, "verifyButton");
        QVERIFY2(dialog.Checked(), qPrintable(Child<QLabel>(&dialog, "verdict")->text()));
        QVERIFY(dialog.Result().verification.passed);
        QCOMPARE(dialog.Result().printer, std::string("measured proof"));
        QVERIFY(Child<QLabel>(&dialog, "verdict")->text().startsWith(QStringLiteral("PASS")));
        const QDir shots(QStringLiteral(VELLICOR_SCREENSHOTS_DIR));
        QVERIFY(shots.mkpath(QStringLiteral(".")));
        QVERIFY(dialog.grab().save(shots.filePath(QStringLiteral("verify-proof-measured.png"))));
    }

    void aFileThatCannotBeReadIsSaidAndNothingIsShown() {
        CVerifyProofDlg dialog(&prompts_);
        Child<QLineEdit>(&dialog, "proofFile")
            ->setText(QString::fromStdString(dir_->File("missing.ti3")));
        Child<QComboBox>(&dialog, "aimKind")->setCurrentIndex(1);
        Child<QLineEdit>(&dialog, "aimFile")
            ->setText(QString::fromStdString(Ti3(*dir_, "target.ti3", -2)));
        dialog.Verify();
        QVERIFY(!dialog.Checked());
        QVERIFY(Child<QLabel>(&dialog, "verdict")->text().contains(QStringLiteral("missing.ti3")));
        QCOMPARE(Child<QTableWidget>(&dialog, "criteriaTable")->rowCount(), 0);
        QVERIFY(!Child<QPushButton>(&dialog, "saveReport")->isEnabled());
        QVERIFY(!dialog.SaveReport(QString::fromStdString(dir_->File("never.html"))));
    }

  private:
    std::unique_ptr<fixtures::TempDir> dir_;
    guitest::ScriptedPrompts prompts_;
};

}  // namespace vellicor

QTEST_MAIN(vellicor::VerifyProofDlgTest)
#include "VerifyProofDlgTest.moc"
