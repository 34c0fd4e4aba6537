// The measuring dialogs and the calibration dialog with a real instrument's driver, spotread,
// played by the stub program: readings by the instrument's switch, failures with their cause,
// the calibration the instrument asks for, and a window that keeps drawing while it waits.

#include <QAction>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>

#include "fixtures/StubSpotread.h"
#include "gui/AccurateModeDlg.h"
#include "gui/CalibrateDlg.h"
#include "gui/GuiTestSupport.h"
#include "gui/InstrumentMenu.h"
#include "gui/MainFrm.h"
#include "gui/MeasurementDlgSupport.h"
#include "gui/SpotColorDlg.h"
#include "gui/VellicorApp.h"
#include "instrument/InstrumentControl.h"
#include "instrument/SpotreadInstrument.h"
#include "workflow/AdjustSession.h"

namespace vellicor {

using fixtures::StubSpotread;
using guitest::Child;
using guitest::Click;
using guitest::kGuardMs;
using guitest::ModalAnswer;
using guitest::Patch;

namespace {

QString WithCause(const char* cause) {
    return QString::fromLatin1(kDeviceErrorMessage) + QStringLiteral("\n\n") +
           QString::fromLatin1(cause);
}

QColor ScreenColour(float x, float y, float z) {
    const Rgb8 rgb = XyzToScreenColour(x, y, z);
    return QColor(rgb.r, rgb.g, rgb.b);
}

}  // namespace

class SpotreadDialogsTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<AdjustSession> session_;
    guitest::ScriptedPrompts prompts_;
    std::unique_ptr<CVellicorApp> app_;

    void UseSpotread(SpotreadTimeouts timeouts = fixtures::StubTimeouts()) {
        SetActiveInstrumentDriver(std::make_unique<SpotreadInstrument>(std::string(), timeouts));
    }

  private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        ::unsetenv(kInstrumentDriverVariable);
    }

    void init() {
        QSettings().remove(QString::fromLatin1(kInstrumentSettingKey));
        session_ = AdjustSession::Create();
        InitAdjustWork(&session_->work);
        prompts_ = guitest::ScriptedPrompts();
        SetActiveInstrumentDriver(std::make_unique<SimulatedInstrument>());
        // The application installs the instrument's hooks, the wait hook among them.
        app_ = std::make_unique<CVellicorApp>(session_.get(), &prompts_);
        QVERIFY(app_->InitInstance());
    }

    void cleanup() {
        app_.reset();
        SetActiveInstrumentDriver(nullptr);
        QSettings().remove(QString::fromLatin1(kInstrumentSettingKey));
    }

    void accurateDialogMeasuresWithTheInstrumentsSwitch() {
        const StubSpotread stub("ready", "41.2345 42.5 30.125;10 20 30");
        UseSpotread();
        CAccurateModeDlg dialog(session_.get(), &prompts_, nullptr);
        QVERIFY(dialog.OpenInstrument());
        dialog.show();
        QVERIFY(dialog.SimulatorPanel() == nullptr);
        QVERIFY(dialog.Polling());

        stub.PressSwitch();
        QTRY_COMPARE_WITH_TIMEOUT(dialog.Sheet().SelectedCell(), 1, kGuardMs);
        QCOMPARE(Patch(&dialog, 1048)->Colour(), ScreenColour(0.412345f, 0.425f, 0.30125f));
        stub.PressSwitch();
        QTRY_COMPARE_WITH_TIMEOUT(dialog.Sheet().SelectedCell(), 2, kGuardMs);
        QCOMPARE(Patch(&dialog, 1051)->Colour(), ScreenColour(0.1f, 0.2f, 0.3f));

        Click(&dialog, "button2");  // Cancel closes the instrument
        QVERIFY(!dialog.isVisible());
        QVERIFY(QString::fromStdString(stub.LogText()).contains(QStringLiteral("key: 'q'")));
        QCOMPARE(prompts_.errors, QStringList());
    }

    void spotDialogShowsAMisreadWithItsCauseAndMeasuresTheNextPress() {
        const StubSpotread stub("misread", "50 50 50");
        UseSpotread();
        CSpotColorDlg dialog(session_.get(), &prompts_, nullptr);
        QVERIFY(dialog.OpenInstrument());
        dialog.show();

        stub.PressSwitch();
        QTRY_COMPARE_WITH_TIMEOUT(prompts_.errors.size(), 1, kGuardMs);
        QCOMPARE(prompts_.errors.front(),
                 WithCause("Spot read failed due to misread (Measurement misread)"));
        QCOMPARE(dialog.Sheet().SelectedCell(), 0);

        stub.PressSwitch();
        QTRY_COMPARE_WITH_TIMEOUT(dialog.Sheet().SelectedCell(), 1, kGuardMs);
        QCOMPARE(Patch(&dialog, 1048)->Colour(), ScreenColour(0.5f, 0.5f, 0.5f));
        Click(&dialog, "button2");
    }

    void calibrationDialogOpensWhenTheInstrumentAsksAndMeasuringFollows() {
        const StubSpotread stub("calibrate", "20 21 22");
        UseSpotread();
        CAccurateModeDlg dialog(session_.get(), &prompts_, nullptr);
        bool doneAfterBoth = false;
        ModalAnswer<CCalibrateDlg> calibrate([&](CCalibrateDlg* calibration) {
            Click(calibration, "button1000");  // black: no step of its own on this instrument
            Click(calibration, "button1000");  // white: answers the program's prompt
            doneAfterBoth = Child<QPushButton>(calibration, "button1")->isEnabled();
            Click(calibration, "button1");
        });
        QVERIFY(dialog.OpenInstrument());
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(calibrate.Answered(), kGuardMs);
        QVERIFY(doneAfterBoth);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.Polling(), kGuardMs);
        QCOMPARE(InstrumentNeedsCalibration(), 0);

        stub.PressSwitch();
        QTRY_COMPARE_WITH_TIMEOUT(dialog.Sheet().SelectedCell(), 1, kGuardMs);
        QCOMPARE(Patch(&dialog, 1048)->Colour(), ScreenColour(0.2f, 0.21f, 0.22f));
        QCOMPARE(prompts_.errors, QStringList());
        Click(&dialog, "button2");
    }

    void withoutAnInstrumentOpeningFailsWithTheCause() {
        const StubSpotread stub("noinstrument");
        UseSpotread();
        CAccurateModeDlg dialog(session_.get(), &prompts_, nullptr);
        QVERIFY(!dialog.OpenInstrument());
        QCOMPARE(prompts_.errors,
                 QStringList{WithCause("spotread: Error - No instrument at port 1")});
    }

    void aHangingStartFailsInTimeAndTheWindowKeepsDrawing() {
        const StubSpotread stub("hang");
        SpotreadTimeouts timeouts = fixtures::StubTimeouts();
        timeouts.start = std::chrono::milliseconds(800);
        UseSpotread(timeouts);
        int ticks = 0;
        QTimer drawing;
        drawing.setInterval(20);
        connect(&drawing, &QTimer::timeout, [&ticks] { ++ticks; });
        drawing.start();
        CSpotColorDlg dialog(session_.get(), &prompts_, nullptr);
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(!dialog.OpenInstrument());
        // It gave up at its own timeout (the message says which), not the guard's, and the
        // window's timers ran meanwhile (the wait is 40 of their intervals: one at least came).
        QVERIFY(elapsed.elapsed() < kGuardMs / 2);
        QVERIFY2(ticks > 0, qPrintable(QString::number(ticks)));
        QCOMPARE(prompts_.errors.size(), 1);
        QVERIFY(prompts_.errors.front().contains(
            QStringLiteral("spotread did not find the instrument within 0.8 s")));
    }

    // A start that takes long shows a progress box whose Cancel ends the wait; the error box
    // then comes up over the main window, where the user is, not over the unshown dialog.
    void aLongStartShowsProgressWithCancel() {
        const StubSpotread stub("hang");
        UseSpotread();  // its start timeout is the guard's: the cancel must end the wait
        struct OwnerPrompts : guitest::ScriptedPrompts {
            QWidget* errorOwner = nullptr;
            void ShowError(QWidget* owner, const QString& text) override {
                errorOwner = owner;
                ScriptedPrompts::ShowError(owner, text);
            }
        } prompts;
        bool shown = false;
        bool cancelled = false;
        ModalAnswer<QProgressDialog> cancel([&](QProgressDialog* progress) {
            shown = progress->isVisible();
            for (QPushButton* button : progress->findChildren<QPushButton*>()) {
                if (button->text() == QStringLiteral("Cancel")) {
                    QTest::mouseClick(button, Qt::LeftButton);
                    cancelled = true;
                }
            }
        });
        CSpotColorDlg dialog(session_.get(), &prompts, app_->MainFrame());
        QVERIFY(!dialog.OpenInstrument());
        QVERIFY(cancel.Answered());
        QVERIFY(shown);
        QVERIFY(cancelled);
        QCOMPARE(prompts.errors.size(), 1);
        QVERIFY2(prompts.errors.front().contains(QStringLiteral("cancelled")),
                 qPrintable(prompts.errors.front()));
        QCOMPARE(prompts.errorOwner, app_->MainFrame());
    }

    void thePreferenceMenuChoosesTheDriverAndRemembersIt() {
        auto* spotread =
            app_->MainFrame()->findChild<QAction*>(QStringLiteral("instrumentSpotread"));
        auto* simulator =
            app_->MainFrame()->findChild<QAction*>(QStringLiteral("instrumentSimulator"));
        QVERIFY(spotread != nullptr && simulator != nullptr);
        spotread->trigger();
        QVERIFY(dynamic_cast<SpotreadInstrument*>(ActiveInstrumentDriver()) != nullptr);
        QCOMPARE(QSettings().value(QString::fromLatin1(kInstrumentSettingKey)).toString(),
                 QStringLiteral("spotread"));

        // The next start takes the remembered driver.
        app_.reset();
        SetActiveInstrumentDriver(std::make_unique<SimulatedInstrument>());
        app_ = std::make_unique<CVellicorApp>(session_.get(), &prompts_);
        QVERIFY(app_->InitInstance());
        QVERIFY(dynamic_cast<SpotreadInstrument*>(ActiveInstrumentDriver()) != nullptr);

        app_->MainFrame()->findChild<QAction*>(QStringLiteral("instrumentSimulator"))->trigger();
        QVERIFY(ActiveSimulator() != nullptr);
        QCOMPARE(QSettings().value(QString::fromLatin1(kInstrumentSettingKey)).toString(),
                 QStringLiteral("simulator"));

        // The environment wins over the remembered choice for the run.
        ::setenv(kInstrumentDriverVariable, "simulator", 1);
        QSettings().setValue(QString::fromLatin1(kInstrumentSettingKey),
                             QStringLiteral("spotread"));
        ApplyRememberedInstrument();
        ::unsetenv(kInstrumentDriverVariable);
        QVERIFY(ActiveSimulator() != nullptr);
    }
};

}  // namespace vellicor

QTEST_MAIN(vellicor::SpotreadDialogsTest)
#include "SpotreadDialogsTest.moc"
