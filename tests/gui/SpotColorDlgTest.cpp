// The spot-colour dialog's own behaviour through its real widgets: typed CMYK texts, their
// refusal, Delete inside a field, and Load File.

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <fstream>
#include <memory>

#include "fixtures/TempDir.h"
#include "gui/GuiTestSupport.h"
#include "gui/MeasurementDlgSupport.h"
#include "gui/SpotColorDlg.h"
#include "measure/SheetInteraction.h"
#include "work/AdjustWork.h"
#include "workflow/AdjustSession.h"

namespace vellicor {

using guitest::Child;
using guitest::Click;
using guitest::kGuardMs;
using guitest::MeasureWithPanel;
using guitest::Patch;

class SpotColorDlgTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<fixtures::TempDir> dir_;
    std::unique_ptr<AdjustSession> session_;
    AdjustWork* work_ = nullptr;
    SpotSheetState* state_ = nullptr;
    guitest::ScriptedPrompts prompts_;
    std::unique_ptr<CSpotColorDlg> dialog_;

    int32_t Selected() const { return dialog_->Sheet().SelectedCell(); }

    QLineEdit* Field(int row, int channel) const {
        const QString name =
            QStringLiteral("edit") + QString::number(CSpotColorDlg::CmykFieldId(row, channel));
        return dialog_->findChild<QLineEdit*>(name);
    }

    void Type(int row, const QStringList& cmyk) {
        for (int channel = 0; channel < 4; ++channel) {
            // Emptied as a user does, so that the dialog hears of it.
            Field(row, channel)->selectAll();
            QTest::keyClick(Field(row, channel), Qt::Key_Backspace);
            QTest::keyClicks(Field(row, channel), cmyk[channel]);
        }
    }

    // Target and Printer of the first row, measured in turn.
    void MeasureFirstRow() {
        QTest::mouseClick(Patch(dialog_.get(), 1048), Qt::LeftButton);
        MeasureWithPanel(dialog_.get(), 50.0, 40.0, 10.0);
        QTest::mouseClick(Patch(dialog_.get(), 1049), Qt::LeftButton);
        MeasureWithPanel(dialog_.get(), 48.0, 35.0, 12.0);
    }

    void OpenDialog() {
        dialog_ = std::make_unique<CSpotColorDlg>(session_.get(), &prompts_, nullptr);
        QVERIFY(dialog_->OpenInstrument());
        dialog_->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog_.get(), kGuardMs));
    }

  private slots:
    void init() {
        dir_ = std::make_unique<fixtures::TempDir>();
        session_ = AdjustSession::Create();
        work_ = &session_->work;
        InitAdjustWork(work_);
        state_ = &session_->spot;
        prompts_ = guitest::ScriptedPrompts();
        guitest::FreshSimulator();
        OpenDialog();
    }

    void cleanup() {
        dialog_.reset();
        SetActiveInstrumentDriver(nullptr);
    }

    void fortyFieldsWithTheirIds() {
        QCOMPARE(dialog_->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly).size(), 40);
        QCOMPARE(CSpotColorDlg::CmykFieldId(0, 0), 1080);
        QCOMPARE(CSpotColorDlg::CmykFieldId(0, 3), 1010);
        QCOMPARE(CSpotColorDlg::CmykFieldId(9, 3), 1046);
        QVERIFY(Patch(dialog_.get(), 1079) != nullptr);  // row 10, third column
    }

    void typedTextSurvivesAMessageBoxAndImproperValuesAreRefused() {
        MeasureFirstRow();
        Type(0, {"10", "20", "30", "40"});
        Type(1, {"5", "", "", ""});  // half a row
        Click(dialog_.get(), "button1");
        QCOMPARE(prompts_.errors, QStringList({kLessDataMessage}));
        QCOMPARE(Field(0, 0)->text(), QStringLiteral("10"));
        QCOMPARE(Field(1, 0)->text(), QStringLiteral("5"));

        Type(1, {"", "", "", ""});
        Type(0, {"abc", "20", "30", "40"});
        Click(dialog_.get(), "button1");
        QCOMPARE(prompts_.errors.size(), 2);
        QCOMPARE(prompts_.errors.last(), QString::fromLatin1(kImproperValueMessage));
        QCOMPARE(Field(0, 0)->text(), QStringLiteral("abc"));

        Type(0, {"10", "20", "30", "101"});
        Click(dialog_.get(), "button1");
        QCOMPARE(prompts_.errors.size(), 3);
        QCOMPARE(prompts_.errors.last(), QString::fromLatin1(kImproperValueMessage));
        QCOMPARE(prompts_.saveAsked, 0);

        Type(0, {"10", "20", "30", "100"});
        prompts_.saveAnswers << QString::fromStdString(dir_->File("spot.txt"));
        Click(dialog_.get(), "button1");
        QCOMPARE(prompts_.errors.size(), 3);
        QCOMPARE(dialog_->result(), int(QDialog::Accepted));
        QCOMPARE(work_->spotCount, 1);
        QCOMPARE(work_->spotEntries[0].cmyk, (std::array<int32_t, 4>{10, 20, 30, 100}));
    }

    void cancellingTheSaveKeepsTheTypedValues() {
        MeasureFirstRow();
        Type(0, {"1", "2", "3", "4"});
        Click(dialog_.get(), "button1");
        QCOMPARE(prompts_.saveAsked, 1);
        QVERIFY(dialog_->isVisible());
        for (int channel = 0; channel < 4; ++channel) {
            QCOMPARE(Field(0, channel)->text(), QString::number(channel + 1));
        }
    }

    void deleteInsideAFieldClearsTheCellNotTheText() {
        MeasureWithPanel(dialog_.get(), 50.0, 0.0, 0.0);
        QCOMPARE(Selected(), 1);
        QLineEdit* field = Field(0, 1);
        QTest::keyClicks(field, QStringLiteral("42"));
        field->setCursorPosition(0);
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClick(field, Qt::Key_Delete);
        QCOMPARE(field->text(), QStringLiteral("42"));
        QCOMPARE(Selected(), 0);
        QCOMPARE(state_->spotTargetMeasured[0], 0);
        QCOMPARE(Patch(dialog_.get(), 1048)->Colour(), QColor(Qt::white));
    }

    void loadFileFillsFieldsAndSelectsTheThirdColumn() {
        MeasureFirstRow();
        Type(0, {"0", "100", "100", "0"});
        const QString path = QString::fromStdString(dir_->File("spot.txt"));
        prompts_.saveAnswers << path;
        Click(dialog_.get(), "button1");
        QCOMPARE(dialog_->result(), int(QDialog::Accepted));

        *work_ = AdjustWork();
        InitAdjustWork(work_);
        OpenDialog();
        QCOMPARE(Field(0, 1)->text(), QString());
        prompts_.openAnswers << path;
        Click(dialog_.get(), "button1000");
        QCOMPARE(prompts_.errors, QStringList());
        QCOMPARE(Selected(), 20);
        QVERIFY(Child<QCheckBox>(dialog_.get(), "check1083")->isChecked());
        QCOMPARE(Field(0, 1)->text(), QStringLiteral("100"));
        QVERIFY(Patch(dialog_.get(), 1048)->Colour() != QColor(Qt::white));

        const std::string broken = dir_->File("broken.txt");
        std::ofstream(broken) << "nothing to read\n";
        prompts_.openAnswers << QString::fromStdString(broken);
        const QColor before = Patch(dialog_.get(), 1048)->Colour();
        Click(dialog_.get(), "button1000");
        QCOMPARE(prompts_.errors,
                 QStringList({"Error: Can not read the file. Please check the file."}));
        QCOMPARE(work_->spotTargetCount, 0);
        QCOMPARE(work_->spotPrinterCount, 0);
        QCOMPARE(work_->spotCount, 0);
        QCOMPARE(Patch(dialog_.get(), 1048)->Colour(), before);
    }
};

}  // namespace vellicor

QTEST_MAIN(vellicor::SpotColorDlgTest)
#include "SpotColorDlgTest.moc"
