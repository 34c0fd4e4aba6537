// Reading a chart from the window through the stand-in chartread: the chart dialog's reading
// with a failed strip read again and a strip gone back to, with buttons and keys, fills the
// dialog as importing the file it wrote does; the verification dialog reads the wedge it
// names, and Esc ends that reading with what was read.

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/StubChartread.h"
#include "fixtures/TempDir.h"
#include "gui/ChartModeDlg.h"
#include "gui/ChartReadingDlg.h"
#include "gui/GuiTestSupport.h"
#include "gui/VerifyProofDlg.h"
#include "workflow/AdjustSession.h"

namespace vellicor {

using guitest::Child;
using guitest::Click;
using guitest::kGuardMs;

namespace {

// The target's measurements of the stand-in's strip chart, patch by patch by SAMPLE_ID.
std::string WriteTarget(const fixtures::StubChartreadOnPath& stub) {
    std::string rows;
    for (int id = 1; id <= 9; ++id) {
        const int place = (id - 1) % 3 + 1;
        rows += std::to_string(id) + " " + std::to_string(id * 10) + " " +
                std::to_string(place * 20) + " 0 " + std::to_string(id * 5) + " " +
                std::to_string(90 - id * 3) + " " + std::to_string(place) + " " +
                std::to_string(-place) + "\n";
    }
    const std::string path = stub.File("target.ti3");
    std::ofstream(path) << "CTI3\n\nDESCRIPTOR \"target\"\nCOLOR_REP \"CMYK_LAB\"\n\n"
                           "NUMBER_OF_FIELDS 8\nBEGIN_DATA_FORMAT\nSAMPLE_ID CMYK_C CMYK_M "
                           "CMYK_Y CMYK_K LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n\n"
                           "NUMBER_OF_SETS 9\nBEGIN_DATA\n"
                        << rows << "END_DATA\n";
    return path;
}

// The pane a reading opened over `owner`, once it shows.
CChartReadingDlg* OpenPane(QWidget* owner) {
    CChartReadingDlg* pane = nullptr;
    const auto shown = [&] {
        pane = owner->findChild<CChartReadingDlg*>();
        return pane != nullptr && pane->isVisible();
    };
    if (!QTest::qWaitFor(shown, kGuardMs)) {
        return nullptr;
    }
    return pane;
}

// Waits until the pane says `status` with the button `name` offered.
bool Offers(CChartReadingDlg* pane, const QString& status, const char* name) {
    auto* label = Child<QLabel>(pane, "readingStatus");
    auto* button = Child<QPushButton>(pane, name);
    const bool offered =
        QTest::qWaitFor([&] { return label->text() == status && button->isVisible(); }, kGuardMs);
    if (!offered) {
        qWarning("the pane says \"%s\"; chartread said:\n%s", qPrintable(label->text()),
                 qPrintable(Child<QPlainTextEdit>(pane, "chartreadWords")->toPlainText()));
    }
    return offered;
}

}  // namespace

class ChartReadingDlgTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { session_ = AdjustSession::Create(); }
    void cleanup() { session_.reset(); }

    void theChartDialogsReadingFillsItAsAnImportWould() {
        fixtures::StubChartreadOnPath stub("B");
        const QString chart = QString::fromStdString(stub.WriteChart("proof.ti2"));
        const QString target = QString::fromStdString(WriteTarget(stub));
        const QString measurements = QString::fromStdString(stub.File("proof.ti3"));
        guitest::ScriptedPrompts prompts;
        CChartModeDlg dialog(session_.get(), &prompts, nullptr);
        dialog.show();
        prompts.openAnswers = {target};
        Click(&dialog, "button1101");
        prompts.openAnswers = {chart};
        prompts.saveAnswers = {measurements};
        Click(&dialog, "buttonReadChart");
        // The measurements are proposed beside the chart.
        QCOMPARE(prompts.proposed, measurements);

        QPointer<CChartReadingDlg> pane = OpenPane(&dialog);
        QVERIFY(pane != nullptr);
        QVERIFY(pane->isModal());
        QVERIFY(Offers(pane, QStringLiteral("At strip A. No strip read yet."), "choiceRead"));
        QVERIFY(Child<QPushButton>(pane, "choiceFinish")->isVisible());
        QVERIFY(!Child<QPushButton>(pane, "choiceReadAgain")->isVisible());
        QVERIFY(Child<QPlainTextEdit>(pane, "chartreadWords")
                    ->toPlainText()
                    .contains(QStringLiteral("Ready to read strip pass A")));
        Click(pane, "choiceRead");
        QVERIFY(Offers(pane, QStringLiteral("At strip B. Read: A."), "choiceRead"));
        QTest::keyClick(pane, Qt::Key_Space);
        // B is misread; read again, as chartread asks.
        QVERIFY(
            Offers(pane, QStringLiteral("At strip B. Read: A. Misread: 1."), "choiceReadAgain"));
        QVERIFY(!Child<QPushButton>(pane, "choiceRead")->isVisible());
        Click(pane, "choiceReadAgain");
        // At C the user goes back to read B again.
        QVERIFY(Offers(pane, QStringLiteral("At strip C. Read: A, B. Misread: 1."), "choiceBack"));
        QTest::keyClick(pane, Qt::Key_B);
        QVERIFY(Offers(pane, QStringLiteral("At strip B. Read: A, B. Misread: 1."), "choiceRead"));
        Click(pane, "choiceRead");
        QVERIFY(Offers(pane, QStringLiteral("At strip C. Read: A, B. Misread: 1."), "choiceRead"));
        QTest::keyClick(pane, Qt::Key_Return);
        QVERIFY(
            Offers(pane, QStringLiteral("At strip C. Read: A, B, C. Misread: 1."), "choiceFinish"));
        Click(pane, "choiceFinish");
        QTRY_VERIFY_WITH_TIMEOUT(pane.isNull(), kGuardMs);
        QCOMPARE(stub.KeysReceived(),
                 (std::vector<std::string>{" ", " ", " ", "b", " ", " ", "d"}));
        QVERIFY(prompts.errors.isEmpty());

        // The printer's file is the one read, paired and summed up as when it is imported.
        QCOMPARE(Child<QLineEdit>(&dialog, "edit1110")->text(), QStringLiteral("proof.ti3"));
        QCOMPARE(dialog.Sheet().Path(ChartFile::kPrinter), measurements.toStdString());
        QVERIFY(dialog.Sheet().Ready());
        QCOMPARE(dialog.Sheet().Report().import.pairs, 9);
        const QStringList read = Child<QLabel>(&dialog, "labelSummary")->text().split('\n');
        QCOMPARE(read.first(), QStringLiteral("proof.ti3: 9 patches read with chartread."));

        CChartModeDlg imported(session_.get(), &prompts, nullptr);
        imported.show();
        prompts.openAnswers = {target, measurements};
        Click(&imported, "button1101");
        Click(&imported, "button1111");
        const QStringList import = Child<QLabel>(&imported, "labelSummary")->text().split('\n');
        QCOMPARE(read.mid(1), import);
        QCOMPARE(Child<QPushButton>(&dialog, "button1")->isEnabled(),
                 Child<QPushButton>(&imported, "button1")->isEnabled());

        // Choosing another printer's file drops the note of the reading.
        prompts.openAnswers = {measurements};
        Click(&dialog, "button1111");
        QCOMPARE(Child<QLabel>(&dialog, "labelSummary")->text().split('\n'), import);
    }

    void theVerificationDialogReadsItsWedgeAndEscKeepsWhatWasRead() {
        fixtures::StubChartreadOnPath stub;
        const QString wedge = QString::fromStdString(stub.WriteChart("wedge.ti2"));
        const QString measurements = QString::fromStdString(stub.File("wedge.ti3"));
        guitest::ScriptedPrompts prompts;
        CVerifyProofDlg dialog(&prompts);
        dialog.show();
        Child<QLineEdit>(&dialog, "wedgeFile")->setText(wedge);
        prompts.saveAnswers = {measurements};
        Click(&dialog, "readChart");
        // The wedge named is the chart read: nothing asked but where its measurements go.
        QCOMPARE(prompts.openAsked, 0);
        QCOMPARE(prompts.proposed, measurements);
        QPointer<CChartReadingDlg> pane = OpenPane(&dialog);
        QVERIFY(pane != nullptr);
        QVERIFY(Offers(pane, QStringLiteral("At strip A. No strip read yet."), "choiceRead"));
        Click(pane, "choiceRead");
        QVERIFY(Offers(pane, QStringLiteral("At strip B. Read: A."), "choiceRead"));
        QTest::keyClick(pane, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(pane.isNull(), kGuardMs);
        QCOMPARE(stub.KeysReceived(), (std::vector<std::string>{" ", "d", "y"}));
        QVERIFY(prompts.errors.isEmpty());
        QCOMPARE(Child<QLineEdit>(&dialog, "proofFile")->text(), measurements);
        QCOMPARE(Child<QLabel>(&dialog, "nextPatch")->text(),
                 QStringLiteral("wedge.ti3: 3 patches read with chartread, ended early with "
                                "what was read. Verify checks them."));
    }

    // A reading that fails is shown as an error in chartread's words, and fills nothing.
    void aFailedReadingIsShownAndFillsNothing() {
        fixtures::StubChartreadOnPath stub;
        ::setenv("STUB_CHARTREAD_SCENARIO", "noinstrument", 1);
        const QString chart = QString::fromStdString(stub.WriteChart("proof.ti2"));
        guitest::ScriptedPrompts prompts;
        CChartModeDlg dialog(session_.get(), &prompts, nullptr);
        dialog.show();
        prompts.openAnswers = {chart};
        prompts.saveAnswers = {QString::fromStdString(stub.File("proof.ti3"))};
        Click(&dialog, "buttonReadChart");
        QTRY_COMPARE_WITH_TIMEOUT(prompts.errors.size(), 1, kGuardMs);
        QCOMPARE(prompts.errors.first(), QStringLiteral("The chart could not be read."));
        QVERIFY2(prompts.details.first().contains(
                     QStringLiteral("Unknown, inappropriate or no instrument detected")),
                 qPrintable(prompts.details.first()));
        QVERIFY(Child<QLineEdit>(&dialog, "edit1110")->text().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(dialog.findChild<CChartReadingDlg*>() == nullptr, kGuardMs);
    }

    // Another chart of the name chartread would read beside the measurements is not replaced.
    void anotherChartOfTheNameIsKept() {
        fixtures::StubChartreadOnPath stub;
        const QString chart = QString::fromStdString(stub.WriteChart("proof.ti2"));
        std::ofstream(stub.File("other.ti2")) << "the user's other chart";
        guitest::ScriptedPrompts prompts;
        CChartModeDlg dialog(session_.get(), &prompts, nullptr);
        dialog.show();
        prompts.openAnswers = {chart};
        prompts.saveAnswers = {QString::fromStdString(stub.File("other.ti3"))};
        Click(&dialog, "buttonReadChart");
        QCOMPARE(prompts.errors, QStringList{QStringLiteral("The chart was not read.")});
        QVERIFY(dialog.findChild<CChartReadingDlg*>() == nullptr);
        std::ifstream kept(stub.File("other.ti2"));
        std::string text;
        std::getline(kept, text);
        QCOMPARE(text, std::string("the user's other chart"));
    }

  private:
    std::unique_ptr<AdjustSession> session_;
};

}  // namespace vellicor

QTEST_MAIN(vellicor::ChartReadingDlgTest)
#include "ChartReadingDlgTest.moc"
