// Under a real X server and window manager (x-session-run.sh): the simulated instrument's panel
// stays above its measuring dialog in the window manager's stacking order however often the
// dialog is clicked, beside it (or under it, as a strip) and wholly on the screen. Clicks go
// through the X server (xdotool), as a user's do, and what is checked is what the X server and the
// window manager report, not what Qt believes.

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

#include <memory>
#include <optional>

#include "gui/AccurateModeDlg.h"
#include "gui/GuiTestSupport.h"
#include "gui/MainFrm.h"
#include "gui/MeasurementDlgSupport.h"
#include "gui/SimulatorPanel.h"
#include "gui/VellicorApp.h"
#include "gui/ViewPrompts.h"
#include "instrument/InstrumentDriver.h"
#include "workflow/AdjustSession.h"

namespace vellicor {

using guitest::kGuardMs;
using guitest::Patch;

namespace {

// Runs one X client program to its end and gives what it printed; none when it failed.
std::optional<QString> TryX(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(kGuardMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

QString RunX(const QString& program, const QStringList& arguments) {
    return TryX(program, arguments).value_or(QString());
}

QString Hex(WId id) {
    return QStringLiteral("0x") + QString::number(id, 16);
}

// The managed windows, bottom to top, as the window manager stacks them.
QList<WId> Stacking() {
    const QString text =
        RunX(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("-notype"),
                                       QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QList<WId> ids;
    static const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
    for (const QRegularExpressionMatch& match : hex.globalMatch(text)) {
        ids.append(static_cast<WId>(match.captured().toULongLong(nullptr, 16)));
    }
    return ids;
}

// Where the window is on the X screen, frame and all, in the screen's own pixels; none until
// the window manager has framed it.
std::optional<QRect> XFrame(WId id) {
    const QString extents =
        RunX(QStringLiteral("xprop"), {QStringLiteral("-id"), Hex(id), QStringLiteral("-notype"),
                                       QStringLiteral("_NET_FRAME_EXTENTS")});
    static const QRegularExpression four(
        QStringLiteral("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)"));
    const QRegularExpressionMatch edges = four.match(extents);
    const QString info = RunX(QStringLiteral("xwininfo"), {QStringLiteral("-id"), Hex(id)});
    const auto field = [&info](const char* name) -> std::optional<int> {
        const QRegularExpression line(QString::fromLatin1(name) + QStringLiteral(":\\s*(-?\\d+)"));
        const QRegularExpressionMatch match = line.match(info);
        if (!match.hasMatch()) {
            return std::nullopt;
        }
        return match.captured(1).toInt();
    };
    const auto x = field("Absolute upper-left X");
    const auto y = field("Absolute upper-left Y");
    const auto width = field("Width");
    const auto height = field("Height");
    if (!edges.hasMatch() || !x || !y || !width || !height ||
        !info.contains(QStringLiteral("IsViewable"))) {
        return std::nullopt;
    }
    const int left = edges.captured(1).toInt();
    const int right = edges.captured(2).toInt();
    const int top = edges.captured(3).toInt();
    const int bottom = edges.captured(4).toInt();
    return QRect(*x - left, *y - top, *width + left + right, *height + top + bottom);
}

QRect XScreen() {
    const QString info = RunX(QStringLiteral("xwininfo"), {QStringLiteral("-root")});
    static const QRegularExpression size(QStringLiteral("-geometry (\\d+)x(\\d+)"));
    const QRegularExpressionMatch match = size.match(info);
    return match.hasMatch() ? QRect(0, 0, match.captured(1).toInt(), match.captured(2).toInt())
                            : QRect();
}

// Where the window's own area (inside the frame) begins on the X screen; none while unmapped.
std::optional<QPoint> XOrigin(WId id) {
    const QString info = RunX(QStringLiteral("xwininfo"), {QStringLiteral("-id"), Hex(id)});
    static const QRegularExpression x(QStringLiteral("Absolute upper-left X:\\s*(-?\\d+)"));
    static const QRegularExpression y(QStringLiteral("Absolute upper-left Y:\\s*(-?\\d+)"));
    const QRegularExpressionMatch mx = x.match(info);
    const QRegularExpressionMatch my = y.match(info);
    if (!mx.hasMatch() || !my.hasMatch() || !info.contains(QStringLiteral("IsViewable"))) {
        return std::nullopt;
    }
    return QPoint(mx.captured(1).toInt(), my.captured(1).toInt());
}

// The widget's area on the X screen, from where the X server has its window (not where Qt
// last heard it was, which lags while the window manager moves it).
std::optional<QRect> XArea(QWidget* widget) {
    QWidget* top = widget->window();
    const std::optional<QPoint> origin = XOrigin(top->winId());
    if (!origin) {
        return std::nullopt;
    }
    const qreal ratio = widget->devicePixelRatioF();
    const QPoint inside = widget->mapTo(top, QPoint(0, 0));
    return QRect(*origin + QPoint(qRound(inside.x() * ratio), qRound(inside.y() * ratio)),
                 QSize(qRound(widget->width() * ratio), qRound(widget->height() * ratio)));
}

// A press and release of the left button at the widget's middle, through the X server: the
// window manager sees it first, as it sees a user's.
bool RealClick(QWidget* widget) {
    const std::optional<QRect> area = XArea(widget);
    if (!area) {
        return false;
    }
    const QPoint middle = area->center();
    return TryX(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(middle.x()),
                 QString::number(middle.y()), QStringLiteral("click"), QStringLiteral("1")})
        .has_value();
}

// Whether `upper` is stacked above `lower`; false when either is not managed.
bool Above(WId upper, WId lower) {
    const QList<WId> ids = Stacking();
    const qsizetype up = ids.indexOf(upper);
    const qsizetype low = ids.indexOf(lower);
    return up >= 0 && low >= 0 && up > low;
}

QString Describe(WId panel, WId dialog) {
    QStringList ids;
    for (WId id : Stacking()) {
        ids << Hex(id);
    }
    const auto frame = [](WId id) {
        const std::optional<QRect> rect = XFrame(id);
        return rect ? QStringLiteral("%1,%2 %3x%4")
                          .arg(rect->x())
                          .arg(rect->y())
                          .arg(rect->width())
                          .arg(rect->height())
                    : QStringLiteral("unmapped");
    };
    return QStringLiteral("stacking %1; panel %2 at %3; dialog %4 at %5")
        .arg(ids.join(QLatin1Char(' ')), Hex(panel), frame(panel), Hex(dialog), frame(dialog));
}

}  // namespace

class WindowManagerTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<AdjustSession> session_;
    guitest::ScriptedPrompts prompts_;
    std::unique_ptr<CVellicorApp> app_;

    // The panel and its dialog are wholly on the screen, side by side or one under the other,
    // the panel covering nothing of the dialog: a 1024 x 768 screen has room for both at
    // either scale, the panel becoming a strip under the dialog where it has none beside it.
    static bool PlacedWell(WId panel, WId dialog, const QRect& screen) {
        const std::optional<QRect> panelFrame = XFrame(panel);
        const std::optional<QRect> dialogFrame = XFrame(dialog);
        return panelFrame && dialogFrame && screen.contains(*panelFrame) &&
               screen.contains(*dialogFrame) && !panelFrame->intersects(*dialogFrame);
    }

  private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY2(RunX(QStringLiteral("xprop"),
                      {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                     .contains(QStringLiteral("window id")),
                 "no window manager on this display");
    }

    void init() {
        session_ = AdjustSession::Create();
        InitAdjustWork(&session_->work);
        prompts_ = guitest::ScriptedPrompts();
        guitest::FreshSimulator();
        app_ = std::make_unique<CVellicorApp>(session_.get(), &prompts_);
        QVERIFY(app_->InitInstance());
        QVERIFY(QTest::qWaitForWindowExposed(app_->MainFrame()));
    }

    void cleanup() {
        app_.reset();
        SetActiveInstrumentDriver(nullptr);
    }

    // Each click on the dialog makes the window manager raise it; the panel must come up with
    // it, and a press of the panel's own button must not leave it under the dialog either.
    void thePanelStaysAboveItsDialogAndOnTheScreen() {
        CAccurateModeDlg dialog(session_.get(), &prompts_, app_->MainFrame());
        QVERIFY(dialog.OpenInstrument());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        CSimulatorPanel* panel = dialog.SimulatorPanel();
        QVERIFY(panel != nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), kGuardMs);
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        const WId panelId = panel->winId();
        const WId dialogId = dialog.winId();
        const WId mainId = app_->MainFrame()->winId();
        const QRect screen = XScreen();
        QVERIFY(!screen.isEmpty());

        QTRY_VERIFY2_WITH_TIMEOUT(XFrame(panelId) && XFrame(dialogId),
                                  qPrintable(Describe(panelId, dialogId)), kGuardMs);
        QTRY_VERIFY2_WITH_TIMEOUT(Above(panelId, dialogId) && Above(panelId, mainId),
                                  qPrintable(Describe(panelId, dialogId)), kGuardMs);
        QTRY_VERIFY2_WITH_TIMEOUT(PlacedWell(panelId, dialogId, screen),
                                  qPrintable(Describe(panelId, dialogId)), kGuardMs);

        // The Target and Printer patches of each row, clicked one after the other.
        QList<ColourPatch*> patches;
        for (int id = 1049; patches.size() < 6; ++id) {
            ColourPatch* patch = Patch(&dialog, id);
            if (patch == nullptr) {
                break;
            }
            if ((id - 1048) % 3 != 2) {
                patches.append(patch);
            }
        }
        QVERIFY(patches.size() >= 4);
        for (ColourPatch* patch : patches) {
            const QString id = patch->objectName();
            const int32_t before = dialog.Sheet().SelectedCell();
            const std::optional<QRect> patchArea = XArea(patch);
            QVERIFY(patchArea.has_value());
            QVERIFY2(!patchArea->intersects(XFrame(panelId).value_or(QRect())),
                     qPrintable(QStringLiteral("%1 lies under the panel: %2")
                                    .arg(id, Describe(panelId, dialogId))));
            QVERIFY(RealClick(patch));
            // The dialog has the click, so the window manager has handled it (raised the
            // dialog) before; the panel must be above again.
            QTRY_VERIFY_WITH_TIMEOUT(dialog.Sheet().SelectedCell() != before, kGuardMs);
            QTRY_VERIFY2_WITH_TIMEOUT(Above(panelId, dialogId),
                                      qPrintable(QStringLiteral("after a click on %1: %2")
                                                     .arg(id)
                                                     .arg(Describe(panelId, dialogId))),
                                      kGuardMs);
            QVERIFY2(PlacedWell(panelId, dialogId, screen),
                     qPrintable(Describe(panelId, dialogId)));
        }

        // The panel's button hands the keys back to the dialog, which activates (and raises) it.
        SimulatedInstrument* simulator = ActiveSimulator();
        const int32_t before = dialog.Sheet().SelectedCell();
        QVERIFY(RealClick(guitest::Child<QWidget>(panel, "simPress")));
        QTRY_COMPARE_WITH_TIMEOUT(simulator->PendingPresses(), 0, kGuardMs);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.Sheet().SelectedCell() != before, kGuardMs);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == &dialog, kGuardMs);
        QTRY_VERIFY2_WITH_TIMEOUT(Above(panelId, dialogId), qPrintable(Describe(panelId, dialogId)),
                                  kGuardMs);
        QVERIFY2(PlacedWell(panelId, dialogId, screen), qPrintable(Describe(panelId, dialogId)));
        dialog.reject();
    }
};

}  // namespace vellicor

QTEST_MAIN(vellicor::WindowManagerTest)
#include "WindowManagerTest.moc"
