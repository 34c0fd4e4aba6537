// Files measured under different conditions in the dialogs that import them: the import
// dialog and the chart dialog show the refusal's sentence and offer the choice the command
// line's --mixed-conditions makes; taken, the files pair with a warning; files that agree are
// never offered it.

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "fixtures/TempDir.h"
#include "gui/ChartFiles.h"
#include "gui/ChartModeDlg.h"
#include "gui/GuiTestSupport.h"
#include "gui/ImportDlg.h"
#include "work/AdjustWork.h"
#include "workflow/AdjustSession.h"

namespace vellicor {

using guitest::Child;
using guitest::Click;

namespace {

constexpr auto kRefusal = "the files were measured under different conditions (";

// `path` rewritten to name its measurement condition.
QString WithCondition(const std::string& path, const std::string& copy,
                      const std::string& condition) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string content = text.str();
    const size_t afterFirstLine = content.find('\n') + 1;
    content.insert(afterFirstLine, "KEYWORD \"MEASUREMENT_CONDITION\"\nMEASUREMENT_CONDITION \"" +
                                       condition + "\"\n");
    std::ofstream(copy) << content;
    return QString::fromStdString(copy);
}

}  // namespace

class MixedConditionsTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        dir_ = std::make_unique<fixtures::TempDir>();
        session_ = AdjustSession::Create();
        QVERIFY(guitest::WriteChartFiles(dir_->path().string(), &files_));
        m0_ = WithCondition(files_.target, dir_->File("target-m0.ti3"), "M0");
        m1_ = WithCondition(files_.printer, dir_->File("printer-m1.ti3"), "M1");
        m0Printer_ = WithCondition(files_.printer, dir_->File("printer-m0.ti3"), "M0");
    }
    void cleanup() {
        session_.reset();
        dir_.reset();
    }

    void theImportDialogOffersTheChoiceWithTheRefusal() {
        CImportDlg dialog(kModeSpot, 10, &prompts_, nullptr);
        dialog.show();
        auto* mixed = Child<QCheckBox>(&dialog, "checkMixedConditions");
        auto* summary = Child<QLabel>(&dialog, "labelSummary");
        QVERIFY(mixed != nullptr);
        prompts_.openAnswers = {m0_, m1_};
        Click(&dialog, "browseTarget");
        Click(&dialog, "browsePrinter");
        QVERIFY2(summary->text().startsWith(QString::fromLatin1(kRefusal)),
                 qPrintable(summary->text()));
        QVERIFY(
            summary->text().contains(m0_ + QStringLiteral(" M0, ") + m1_ + QStringLiteral(" M1)")));
        QVERIFY(mixed->isVisible());
        QVERIFY(!mixed->isChecked());
        QCOMPARE(Child<QTableWidget>(&dialog, "tablePairs")->rowCount(), 0);

        Click(mixed);
        QVERIFY(mixed->isChecked());
        QCOMPARE(Child<QTableWidget>(&dialog, "tablePairs")->rowCount(), guitest::kChartPatches);
        QVERIFY2(
            summary->text().contains(QStringLiteral("\nWarning: ") + QString::fromLatin1(kRefusal)),
            qPrintable(summary->text()));
        QVERIFY(dialog.Picker().ChosenCount() > 0);

        // Taken back, the files are refused again.
        Click(mixed);
        QCOMPARE(Child<QTableWidget>(&dialog, "tablePairs")->rowCount(), 0);
        QVERIFY(mixed->isVisible());

        // Files that agree are not offered the choice.
        CImportDlg agreeing(kModeSpot, 10, &prompts_, nullptr);
        agreeing.show();
        prompts_.openAnswers = {m0_, m0Printer_};
        Click(&agreeing, "browseTarget");
        Click(&agreeing, "browsePrinter");
        QCOMPARE(Child<QTableWidget>(&agreeing, "tablePairs")->rowCount(), guitest::kChartPatches);
        QVERIFY(!Child<QCheckBox>(&agreeing, "checkMixedConditions")->isVisible());
    }

    void theChartDialogOffersTheChoiceWithTheRefusal() {
        CChartModeDlg dialog(session_.get(), &prompts_, nullptr);
        dialog.show();
        auto* mixed = Child<QCheckBox>(&dialog, "checkMixedConditions");
        auto* summary = Child<QLabel>(&dialog, "labelSummary");
        auto* ok = Child<QPushButton>(&dialog, "button1");
        QVERIFY(mixed != nullptr);
        QVERIFY(!mixed->isVisible());
        prompts_.openAnswers = {m0_, m1_};
        Click(&dialog, "button1101");
        Click(&dialog, "button1111");
        QVERIFY2(summary->text().contains(QString::fromLatin1(kRefusal)),
                 qPrintable(summary->text()));
        QVERIFY(mixed->isVisible());
        // The choice stands above the summary, clear of it.
        QVERIFY(!mixed->geometry().intersects(summary->geometry()));
        QVERIFY(!ok->isEnabled());

        Click(mixed);
        QVERIFY(dialog.Sheet().Ready());
        QCOMPARE(dialog.Sheet().Report().import.pairs, guitest::kChartPatches);
        QVERIFY2(
            summary->text().contains(QStringLiteral("Warning: ") + QString::fromLatin1(kRefusal)),
            qPrintable(summary->text()));
        QVERIFY(ok->isEnabled());

        // Files that agree: no choice, and the summary has its whole place back.
        prompts_.openAnswers = {m0Printer_};
        Click(mixed);
        Click(&dialog, "button1111");
        QVERIFY(dialog.Sheet().Ready());
        QVERIFY(!mixed->isVisible());
        QVERIFY(!summary->text().contains(QString::fromLatin1(kRefusal)));
    }

  private:
    std::unique_ptr<fixtures::TempDir> dir_;
    std::unique_ptr<AdjustSession> session_;
    guitest::ScriptedPrompts prompts_;
    guitest::ChartFiles files_;
    QString m0_;
    QString m1_;
    QString m0Printer_;
};

}  // namespace vellicor

QTEST_MAIN(vellicor::MixedConditionsTest)
#include "MixedConditionsTest.moc"
