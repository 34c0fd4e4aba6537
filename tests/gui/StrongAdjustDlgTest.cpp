// The strong-adjustment warning: what it shows of the spot, and how each way of
// closing it answers the correction's question.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "gui/ColourPatch.h"
#include "gui/GuiTestSupport.h"
#include "gui/StrongAdjustDlg.h"

namespace vellicor {

using guitest::Child;
using guitest::Click;
using guitest::kGuardMs;
using guitest::ModalAnswer;

class StrongAdjustDlgTest : public QObject {
    Q_OBJECT

  private:
    static QString Field(QWidget* dialog, const char* name) {
        return Child<QLineEdit>(dialog, name)->text();
    }

  private slots:
    void showsTheSpot() {
        CStrongAdjustDlg dialog;
        dialog.SetQuestion({3, {0, 100, 100, 0}, {200, 30, 40}});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog, kGuardMs));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Warning !!"));
        QCOMPARE(Field(&dialog, "edit1008"), QStringLiteral("3"));
        QCOMPARE(Field(&dialog, "edit1082"), QStringLiteral("0"));
        QCOMPARE(Field(&dialog, "edit1005"), QStringLiteral("100"));
        QCOMPARE(Field(&dialog, "edit1006"), QStringLiteral("100"));
        QCOMPARE(Field(&dialog, "edit1007"), QStringLiteral("0"));
        for (const char* name : {"edit1009", "edit1010", "edit1011"}) {
            QVERIFY2(Child<QLineEdit>(&dialog, name)->isHidden(), name);
        }
        QCOMPARE(Field(&dialog, "edit1009"), QStringLiteral("200"));
        QCOMPARE(Child<QLabel>(&dialog, "question")->text(),
                 QStringLiteral("Gradation of original image will be lost since adjustment is "
                                "very strong.Do you want to decrease the adjustment level ?"));
        QStringList labels;
        for (const char* name :
             {"labelNo", "labelC", "labelM", "labelY", "labelK", "labelPercent"}) {
            labels << Child<QLabel>(&dialog, name)->text();
        }
        QCOMPARE(labels, QStringList({"No.", "C", "M", "Y", "K", "%"}));
        QVERIFY(!Child<QLabel>(&dialog, "icon161")->pixmap().isNull());
        QVERIFY(Child<QPushButton>(&dialog, "button1")->isDefault());

        // The patch in the spot's colour with a thin black outline.
        auto* patch = Child<ColourPatch>(&dialog, "static1081");
        const QImage image = patch->grab().toImage();
        QCOMPARE(image.pixelColor(image.width() / 2, image.height() / 2), QColor(200, 30, 40));
        QCOMPARE(image.pixelColor(0, 0), QColor(Qt::black));
        QCOMPARE(image.pixelColor(image.width() - 1, image.height() - 1), QColor(Qt::black));
        QCOMPARE(image.pixelColor(1, image.height() / 2), QColor(200, 30, 40));
        // Question, fields and buttons stay inside the dialog.
        for (QWidget* w : dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            QVERIFY2(dialog.rect().contains(w->geometry()), qPrintable(w->objectName()));
        }
        auto* question = Child<QLabel>(&dialog, "question");
        QVERIFY(question->heightForWidth(question->width()) <= question->height());
    }

    void answers_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("reduce");
        QTest::newRow("Yes") << "Yes" << true;
        QTest::newRow("Enter") << "Enter" << true;
        QTest::newRow("No") << "No" << false;
        QTest::newRow("Esc") << "Esc" << false;
        QTest::newRow("close box") << "close" << false;
    }

    void answers() {
        QFETCH(QString, how);
        QFETCH(bool, reduce);
        QWidget owner;
        owner.show();
        StrongAdjustDialogPrompt prompt(&owner);
        ModalAnswer<CStrongAdjustDlg> answer([&how](CStrongAdjustDlg* dialog) {
            if (how == QLatin1String("Yes")) {
                Click(dialog, "button1");
            } else if (how == QLatin1String("No")) {
                Click(dialog, "button2");
            } else if (how == QLatin1String("Enter")) {
                QTest::keyClick(dialog, Qt::Key_Return);
            } else if (how == QLatin1String("Esc")) {
                QTest::keyClick(dialog, Qt::Key_Escape);
            } else {
                dialog->close();
            }
        });
        QCOMPARE(prompt.AskReduceStrength({1, {10, 20, 30, 40}, {1, 2, 3}}), reduce);
        QVERIFY(answer.Answered());
    }

    void oneDialogServesEverySpotOfARun() {
        QWidget owner;
        owner.show();
        StrongAdjustDialogPrompt prompt(&owner);
        QList<CStrongAdjustDlg*> dialogs;
        QStringList numbers;
        QList<QColor> colours;
        auto record = [&](CStrongAdjustDlg* dialog) {
            dialogs << dialog;
            numbers << Field(dialog, "edit1008") + "/" + Field(dialog, "edit1082");
            colours << Child<ColourPatch>(dialog, "static1081")->Colour();
            Click(dialog, "button2");
        };
        {
            ModalAnswer<CStrongAdjustDlg> answer(record);
            QVERIFY(!prompt.AskReduceStrength({1, {5, 0, 0, 0}, {10, 20, 30}}));
            QVERIFY(answer.Answered());
        }
        ModalAnswer<CStrongAdjustDlg> answer(record);
        QVERIFY(!prompt.AskReduceStrength({2, {60, 0, 0, 0}, {90, 80, 70}}));
        QVERIFY(answer.Answered());
        QCOMPARE(numbers, QStringList({"1/5", "2/60"}));
        QCOMPARE(colours, QList<QColor>({QColor(10, 20, 30), QColor(90, 80, 70)}));
        QCOMPARE(dialogs[0], dialogs[1]);
    }
};

}  // namespace vellicor

QTEST_MAIN(vellicor::StrongAdjustDlgTest)
#include "StrongAdjustDlgTest.moc"
