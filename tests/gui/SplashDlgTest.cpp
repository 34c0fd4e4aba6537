// The version box: it closes itself after three seconds, or at once on Enter or Esc.

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "gui/GuiTestSupport.h"
#include "gui/SplashDlg.h"

namespace vellicor {

using guitest::Child;
using guitest::ModalAnswer;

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
        watchdog.start(20000);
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
        ModalAnswer<CSplashDlg> answer(
            [key](CSplashDlg* dialog) { QTest::keyClick(dialog, Qt::Key(key)); });
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(splash.exec(), result);
        QVERIFY(answer.Answered());
        QVERIFY(clock.elapsed() < kSplashMilliseconds);
    }
};

}  // namespace vellicor

QTEST_MAIN(vellicor::SplashDlgTest)
#include "SplashDlgTest.moc"
