// The version box: it closes itself after three seconds, or at once on Enter or Esc.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "gui/GuiTestSupport.h"
#include "gui/SplashDlg.h"

namespace vellicor {

using guitest::Child;
using guitest::kGuardMs;

// Notes whether the box's own close timer struck while the box was open.
class TimerWatch : public QObject {
  public:
    bool struck = false;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        struck = struck || event->type() == QEvent::Timer;
        return false;
    }
};

class SplashDlgTest : public QObject {
    Q_OBJECT

  private slots:
    void content() {
        CSplashDlg splash;
        QCOMPARE(Child<QLabel>(&splash, "version")->text(), QStringLiteral("Ver 1.0.0"));
        QVERIFY(!Child<QLabel>(&splash, "notice1")->text().isEmpty());
        QVERIFY(!Child<QLabel>(&splash, "notice2")->text().isEmpty());
        QVERIFY(splash.findChildren<QPushButton*>().isEmpty());
        QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(!Child<QLabel>(&splash, "bitmap171")->pixmap().isNull());
        QVERIFY(!Child<QLabel>(&splash, "bitmap176")->pixmap().isNull());
    }

    void closesItselfAfterThreeSeconds() {
        CSplashDlg splash;
        QElapsedTimer clock;
        clock.start();
        // Only a guard against hanging: the box must close on its own well before this.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, &splash, &QDialog::reject);
        watchdog.start(kGuardMs);
        QCOMPARE(splash.exec(), int(QDialog::Accepted));
        QVERIFY(clock.elapsed() >= kSplashMilliseconds);
        QVERIFY(watchdog.isActive());
    }

    void closesAtOnceOnEnterOrEsc_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(QDialog::Accepted);
        QTest::newRow("Esc") << int(Qt::Key_Escape) << int(QDialog::Rejected);
    }

    void closesAtOnceOnEnterOrEsc() {
        QFETCH(int, key);
        QFETCH(int, result);
        CSplashDlg splash;
        // The key waits in the queue for the box's first turn of its event loop, so it comes
        // before the close timer however slow the machine; the box must close on it, its own
        // timer never striking.
        TimerWatch watch;
        splash.installEventFilter(&watch);
        QCoreApplication::postEvent(&splash, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
        QCOMPARE(splash.exec(), result);
        QVERIFY(!watch.struck);
    }
};

}  // namespace vellicor

QTEST_MAIN(vellicor::SplashDlgTest)
#include "SplashDlgTest.moc"
