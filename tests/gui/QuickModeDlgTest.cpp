// The quick-mode dialog through its radio buttons: the defaults of every opening, each
// click written into the record at once, and the lightness row under Keep Lightness.

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

#include "gui/GuiTestSupport.h"
#include "gui/QuickModeDlg.h"

namespace vellicor {

using guitest::Child;
using guitest::Click;
using guitest::kGuardMs;

class QuickModeDlgTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<AdjustWork> work_;

    static QRadioButton* Radio(QWidget* dialog, int id) {
        // The temporary string lives until the end of the full expression, so the pointer from
        // c_str() stays valid for the whole call to Child.
        return Child<QRadioButton>(dialog, ("radio" + std::to_string(id)).c_str());
    }
    // Walks the ids upwards, so the result is in ascending order and the expected lists must be
    // written that way too. With one choice in each of the four groups it holds four ids.
    static QList<int> Checked(QWidget* dialog) {
        QList<int> ids;
        for (int id = 1005; id <= 1028; ++id) {
            if (Radio(dialog, id)->isChecked()) {
                ids << id;
            }
        }
        return ids;
    }
    // A failing QCOMPARE returns from this helper but not from its caller: the test is marked as
    // failed, yet its remaining lines still run.
    void ExpectDefaults() {
        QCOMPARE(work_->adjustMode, kModeQuick);
        QCOMPARE(work_->quickLightBandHigh, 100.0f);
        QCOMPARE(work_->quickLightBandLow, 0.0f);
        QCOMPARE(work_->quickChromaBandHigh, 100.0f);
        QCOMPARE(work_->quickChromaBandLow, 0.0f);
        QCOMPARE(work_->quickHueAngle, 220.0f);
        QCOMPARE(work_->quickLevel, 0.0f);
        QCOMPARE(work_->quickLightnessGamma, 1.0f);
    }

  private slots:
    void init() {
        work_ = std::make_unique<AdjustWork>();
        // Comes before the assignments below, so that the initialisation cannot replace the values
        // planted for the test.
        InitAdjustWork(work_.get());
        // Choices of an earlier opening, and another mode.
        work_->adjustMode = kModeAccurate;
        // These are real choices of the dialog: hue 40 is Red, level 2 is level +3, gamma 0.7 is
        // lightness +3, and 66.6 is the lower bound of Bright Area.
        work_->quickHueAngle = 40.0f;
        work_->quickLevel = 2.0f;
        work_->quickLightnessGamma = 0.7f;
        work_->quickLightBandLow = 66.6f;
    }

    void opensWithTheDefaults() {
        CQuickModeDlg dialog(work_.get(), nullptr);
        dialog.show();
        ExpectDefaults();
        QCOMPARE(Checked(&dialog), QList<int>({1005, 1009, 1018, 1025}));
        QCOMPARE(dialog.windowTitle(),
                 QString::fromUtf8("Adjust All Color（Quick Mode） - VARNO Vellicor"));
        QCOMPARE(Child<QLabel>(&dialog, "title")->text(),
                 QString::fromUtf8("Adjust All Color（Quick Mode）"));
        for (int id = 1022; id <= 1028; ++id) {
            QVERIFY(Radio(&dialog, id)->isEnabled());
        }
        // OK has the focus and is the default; Tab goes through each group's checked button.
        QVERIFY(Child<QPushButton>(&dialog, "button1")->isDefault());
        QVERIFY(QTest::qWaitForWindowActive(&dialog, kGuardMs));
        QCOMPARE(QApplication::focusWidget(), Child<QWidget>(&dialog, "button1"));
        QStringList tabStops;
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            tabStops << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(tabStops, QStringList({"button2", "radio1005", "radio1009", "radio1018",
                                        "radio1025", "button1"}));
    }

    // The arrow keys move the check within a group and write it at once, as a click does.
    void arrowKeysChooseWithinAGroup() {
        CQuickModeDlg dialog(work_.get(), nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog, kGuardMs));
        Radio(&dialog, 1018)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(Radio(&dialog, 1018), Qt::Key_Right);
        QVERIFY(Radio(&dialog, 1019)->isChecked());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Radio(&dialog, 1019)));
        QCOMPARE(work_->quickLevel, 0.4f);
        // Tab now stops at the new choice.
        QVERIFY(Radio(&dialog, 1019)->focusPolicy() & Qt::TabFocus);
        QVERIFY(!(Radio(&dialog, 1018)->focusPolicy() & Qt::TabFocus));
        QTest::keyClick(Radio(&dialog, 1019), Qt::Key_Space);
        QVERIFY(Radio(&dialog, 1019)->isChecked());
    }

    // Qt Test pairs this with eachClickIsWrittenAtOnce by the _data suffix and runs that test once
    // for each row, with init() before it.
    void eachClickIsWrittenAtOnce_data() {
        QTest::addColumn<int>("id");
        // The column type must match both the row values and QFETCH, hence the f suffix on the
        // numbers below.
        QTest::addColumn<float>("bandHigh");
        QTest::addColumn<float>("bandLow");
        QTest::addColumn<float>("hue");
        QTest::addColumn<float>("level");
        QTest::addColumn<float>("gamma");
        // Every button against the defaults (bands 100 / 0, hue 220, level 0, gamma 1).
        QTest::newRow("All") << 1005 << 100.0f << 0.0f << 220.0f << 0.0f << 1.0f;
        // The three areas cut 0 to 100 into thirds and share their bounds: 66.6 to 100, 33.3 to
        // 66.6, 0 to 33.3.
        QTest::newRow("Bright Area") << 1006 << 100.0f << 66.6f << 220.0f << 0.0f << 1.0f;
        QTest::newRow("Medium Area") << 1007 << 66.6f << 33.3f << 220.0f << 0.0f << 1.0f;
        QTest::newRow("Dark Area") << 1008 << 33.3f << 0.0f << 220.0f << 0.0f << 1.0f;
        QTest::newRow("Magenta") << 1010 << 100.0f << 0.0f << 340.0f << 0.0f << 1.0f;
        QTest::newRow("Yellow") << 1011 << 100.0f << 0.0f << 100.0f << 0.0f << 1.0f;
        QTest::newRow("Red") << 1012 << 100.0f << 0.0f << 40.0f << 0.0f << 1.0f;
        QTest::newRow("Green") << 1013 << 100.0f << 0.0f << 160.0f << 0.0f << 1.0f;
        QTest::newRow("Blue") << 1014 << 100.0f << 0.0f << 280.0f << 0.0f << 1.0f;
        // The levels are symmetric about 0 but not proportional to their labels: step 1 is 0.4,
        // and each further step adds 0.8, giving 1.2 and 2.0.
        QTest::newRow("level -3") << 1015 << 100.0f << 0.0f << 220.0f << -2.0f << 1.0f;
        QTest::newRow("level -2") << 1016 << 100.0f << 0.0f << 220.0f << -1.2f << 1.0f;
        QTest::newRow("level -1") << 1017 << 100.0f << 0.0f << 220.0f << -0.4f << 1.0f;
        QTest::newRow("level +1") << 1019 << 100.0f << 0.0f << 220.0f << 0.4f << 1.0f;
        QTest::newRow("level +2") << 1020 << 100.0f << 0.0f << 220.0f << 1.2f << 1.0f;
        QTest::newRow("level +3") << 1021 << 100.0f << 0.0f << 220.0f << 2.0f << 1.0f;
        // Gamma runs against the label, as 1 minus a tenth of the step: lightness -3 gives 1.3 and
        // lightness +3 gives 0.7.
        QTest::newRow("lightness -3") << 1022 << 100.0f << 0.0f << 220.0f << 0.0f << 1.3f;
        QTest::newRow("lightness -2") << 1023 << 100.0f << 0.0f << 220.0f << 0.0f << 1.2f;
        QTest::newRow("lightness -1") << 1024 << 100.0f << 0.0f << 220.0f << 0.0f << 1.1f;
        QTest::newRow("lightness +1") << 1026 << 100.0f << 0.0f << 220.0f << 0.0f << 0.9f;
        QTest::newRow("lightness +2") << 1027 << 100.0f << 0.0f << 220.0f << 0.0f << 0.8f;
        QTest::newRow("lightness +3") << 1028 << 100.0f << 0.0f << 220.0f << 0.0f << 0.7f;
    }

    void eachClickIsWrittenAtOnce() {
        QFETCH(int, id);
        QFETCH(float, bandHigh);
        QFETCH(float, bandLow);
        QFETCH(float, hue);
        QFETCH(float, level);
        QFETCH(float, gamma);
        CQuickModeDlg dialog(work_.get(), nullptr);
        dialog.show();
        Click(Radio(&dialog, id));
        QVERIFY(Radio(&dialog, id)->isChecked());
        QCOMPARE(work_->quickLightBandHigh, bandHigh);
        QCOMPARE(work_->quickLightBandLow, bandLow);
        // One area choice sets the lightness and the chroma band alike, so both are compared with
        // the same columns. Dark Area, for example, must give 33.3 and 0 in both.
        QCOMPARE(work_->quickChromaBandHigh, bandHigh);
        QCOMPARE(work_->quickChromaBandLow, bandLow);
        // A row differs from the defaults in its own group alone, so these comparisons also show
        // that a click leaves the other groups as they were.
        QCOMPARE(work_->quickHueAngle, hue);
        QCOMPARE(work_->quickLevel, level);
        QCOMPARE(work_->quickLightnessGamma, gamma);
    }

    void lastClickWinsWithinEachGroupOnly() {
        CQuickModeDlg dialog(work_.get(), nullptr);
        dialog.show();
        Click(Radio(&dialog, 1008));  // Dark Area
        Click(Radio(&dialog, 1013));  // Green
        // Takes back Dark Area within the same group: the upper bound returns from 33.3 to 100,
        // while Green, chosen in between, has to stay.
        Click(Radio(&dialog, 1005));  // All
        Click(Radio(&dialog, 1027));  // lightness +2
        QCOMPARE(work_->quickLightBandHigh, 100.0f);
        QCOMPARE(work_->quickLightBandLow, 0.0f);
        QCOMPARE(work_->quickHueAngle, 160.0f);
        QCOMPARE(Checked(&dialog), QList<int>({1005, 1013, 1018, 1027}));
    }

    void keepLightnessDisablesTheLightnessRow() {
        // Has to be set before the dialog is built, which is when this test expects it to be read.
        work_->keepLightness = 1;
        CQuickModeDlg dialog(work_.get(), nullptr);
        dialog.show();
        for (int id = 1022; id <= 1028; ++id) {
            QVERIFY(!Radio(&dialog, id)->isEnabled());
        }
        QVERIFY(Radio(&dialog, 1025)->isChecked());
        // A disabled button does not react to a click. Had it done so, the gamma would now be 0.7.
        Click(Radio(&dialog, 1028));
        QCOMPARE(work_->quickLightnessGamma, 1.0f);
        // The level row stands for the other groups here: Keep Lightness must not disable it.
        QVERIFY(Radio(&dialog, 1015)->isEnabled());
    }

    void reopeningStartsFromTheDefaults() {
        {
            // The inner block ends the first answer and the first dialog before the second pair is
            // made, so the two openings cannot mix.
            guitest::ModalAnswer<CQuickModeDlg> answer([](CQuickModeDlg* dialog) {
                Click(dialog, "radio1012");
                Click(dialog, "radio1021");
                Click(dialog, "button1");
            });
            CQuickModeDlg dialog(work_.get(), nullptr);
            QCOMPARE(dialog.exec(), int(QDialog::Accepted));
            QVERIFY(answer.Answered());
            // After OK the record still holds Red and level +3. The second opening therefore
            // starts from a record that is not at its defaults.
            QCOMPARE(work_->quickHueAngle, 40.0f);
            QCOMPARE(work_->quickLevel, 2.0f);
        }
        guitest::ModalAnswer<CQuickModeDlg> answer([](CQuickModeDlg* dialog) {
            // Looks at the buttons before pressing OK, while the dialog is still as it opened.
            QCOMPARE(Checked(dialog), QList<int>({1005, 1009, 1018, 1025}));
            Click(dialog, "button1");
        });
        CQuickModeDlg dialog(work_.get(), nullptr);
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(answer.Answered());
        ExpectDefaults();
    }

    void cancelKeepsTheChoicesMade() {
        guitest::ModalAnswer<CQuickModeDlg> answer([](CQuickModeDlg* dialog) {
            Click(dialog, "radio1007");
            // Escape makes a QDialog call reject(), which is why exec() returns Rejected below.
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        CQuickModeDlg dialog(work_.get(), nullptr);
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(answer.Answered());
        // 66.6 is the upper bound of Medium Area. It was written at the click, and cancelling does
        // not restore the earlier value; the mode set at opening stays as well.
        QCOMPARE(work_->quickLightBandHigh, 66.6f);
        QCOMPARE(work_->adjustMode, kModeQuick);
    }

    void controlsLieInsideTheirGroups() {
        CQuickModeDlg dialog(work_.get(), nullptr);
        dialog.show();
        const struct {
            const char* group;
            int first;
            // The last id belongs to the group, as the loop below runs up to and including it.
            int last;
        } groups[] = {{"groupArea", 1005, 1008},
                      {"groupHue", 1009, 1014},
                      {"groupLevel", 1015, 1021},
                      {"groupLightness", 1022, 1028}};
        for (const auto& g : groups) {
            const QRect box = Child<QWidget>(&dialog, g.group)->geometry();
            for (int id = g.first; id <= g.last; ++id) {
                // Both rectangles are relative to their own parent, so the comparison relies on
                // the group boxes and the radio buttons having the same parent.
                QVERIFY2(box.contains(Radio(&dialog, id)->geometry()), g.group);
            }
        }
        // Direct children only, because geometry() of a deeper widget is relative to its own
        // parent and could not be compared with the dialog's rectangle.
        for (QWidget* w : dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            QVERIFY2(dialog.rect().contains(w->geometry()), qPrintable(w->objectName()));
        }
    }
};

}  // namespace vellicor

QTEST_MAIN(vellicor::QuickModeDlgTest)
#include "QuickModeDlgTest.moc"
