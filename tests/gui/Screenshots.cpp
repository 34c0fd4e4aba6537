// gui_screenshots DIR: renders every window and dialog of the program to PNG files in
// DIR, without a display, so that the layouts can be looked at anywhere.

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>

#include <cstdio>
#include <memory>

#include "fixtures/ProfileGenerator.h"
#include "fixtures/StubChartread.h"
#include "fixtures/TempDir.h"
#include "gui/AccurateModeDlg.h"
#include "gui/CalibrateDlg.h"
#include "gui/CalibrationPictures.h"
#include "gui/ChartFiles.h"
#include "gui/ChartModeDlg.h"
#include "gui/ChartReadingDlg.h"
#include "gui/GuiTestSupport.h"
#include "gui/ImportDlg.h"
#include "gui/MainFrm.h"
#include "gui/MeasurementDlgSupport.h"
#include "gui/QuickModeDlg.h"
#include "gui/ReportPreview.h"
#include "gui/SavedProfileDlg.h"
#include "gui/SimulatorPanel.h"
#include "gui/SplashDlg.h"
#include "gui/SpotColorDlg.h"
#include "gui/StrongAdjustDlg.h"
#include "gui/VellicorApp.h"
#include "gui/VellicorView.h"
#include "workflow/AdjustSession.h"

namespace vellicor {
namespace {

int failures = 0;

void Save(QWidget* widget, const QDir& dir, const char* name) {
    widget->show();
    if (!QTest::qWaitForWindowExposed(widget, guitest::kGuardMs)) {
        std::fprintf(stderr, "gui_screenshots: %s was not shown\n", name);
        ++failures;
        return;
    }
    // Every window opens whole on the screen's free area, also on a small or scaled screen (a
    // part of a window is judged with its window).
    if (const QScreen* screen = widget->screen();
        screen != nullptr && widget->isWindow() &&
        !screen->availableGeometry().contains(widget->frameGeometry())) {
        const QRect area = screen->availableGeometry();
        const QRect frame = widget->frameGeometry();
        std::fprintf(
            stderr, "gui_screenshots: %s (%d,%d %dx%d) does not fit on the screen (%dx%d)\n", name,
            frame.x(), frame.y(), frame.width(), frame.height(), area.width(), area.height());
        ++failures;
    }
    const QString path = dir.filePath(QString::fromLatin1(name));
    if (!widget->grab().save(path)) {
        std::fprintf(stderr, "gui_screenshots: cannot write %s\n", qPrintable(path));
        ++failures;
        return;
    }
    std::printf("%s\n", qPrintable(path));
}

// The window with a caption bar drawn over it, as the offscreen platform has no frames: the
// title is part of what is looked at.
void SaveWithCaption(QWidget* window, const QDir& dir, const char* name) {
    window->show();
    if (!QTest::qWaitForWindowExposed(window, guitest::kGuardMs)) {
        std::fprintf(stderr, "gui_screenshots: %s was not shown\n", name);
        ++failures;
        return;
    }
    const QPixmap body = window->grab();
    const int bar = window->fontMetrics().height() + 10;
    QPixmap out(body.width(), body.height() + bar);
    out.setDevicePixelRatio(body.devicePixelRatio());
    out.fill(QColor(64, 64, 64));
    {
        QPainter painter(&out);
        painter.setPen(Qt::white);
        painter.setFont(window->font());
        painter.drawText(QRect(8, 0, window->width() - 16, bar), Qt::AlignVCenter | Qt::AlignLeft,
                         window->windowTitle());
        painter.drawPixmap(0, bar, body);
    }
    const QString path = dir.filePath(QString::fromLatin1(name));
    if (!out.save(path)) {
        std::fprintf(stderr, "gui_screenshots: cannot write %s\n", qPrintable(path));
        ++failures;
        return;
    }
    std::printf("%s\n", qPrintable(path));
}

void RenderMainWindow(const QDir& dir) {
    fixtures::TempDir temp;
    const std::string profile = temp.File("Studio Printer.icc");
    fixtures::WriteBytesToFile(profile, fixtures::GenerateProfile({}));

    const auto session = AdjustSession::Create();
    guitest::ScriptedPrompts prompts;
    CVellicorApp app(session.get(), &prompts);
    app.InitInstance();
    CMainFrame* frame = app.MainFrame();
    Save(frame, dir, "main-start.png");

    // Red +3, so that the preview has something to show.
    guitest::ModalAnswer<CQuickModeDlg> quick([](CQuickModeDlg* dialog) {
        guitest::Click(dialog, "radio1012");
        guitest::Click(dialog, "radio1021");
        guitest::Click(dialog, "button1");
    });
    guitest::Click(frame->View(), "button1000");
    prompts.openAnswers << QString::fromStdString(profile);
    guitest::Click(frame->View(), "button1003");
    frame->Preview()->WaitForReport();
    QApplication::processEvents();
    Save(frame, dir, "main-chosen.png");
    Save(frame->Preview(), dir, "report-preview.png");
    SaveWithCaption(frame, dir, "main-chosen-title.png");
    // Made larger, within the screen: the preview takes the room and its pictures grow.
    {
        const QSize opening = frame->size();
        const QRect area = frame->screen()->availableGeometry();
        const QSize frameEdges = frame->frameGeometry().size() - frame->size();
        frame->resize(
            frame->size().expandedTo(QSize(900, 800)).boundedTo(area.size() - frameEdges));
        frame->move(area.topLeft());
        QApplication::processEvents();
        Save(frame, dir, "main-enlarged.png");
        frame->resize(opening);
    }

    // The open dialog as Choose Profile fills it: its first filter lists both endings.
    guitest::ModalAnswer<QFileDialog> open([&dir](QFileDialog* dialog) {
        Save(dialog, dir, "open-dialog.png");
        dialog->reject();
    });
    DialogPrompts().OpenFileName(frame, prompts.openFilters);

    prompts.saveAnswers << QString::fromStdString(temp.File("Studio Printer adjusted.icm"));
    guitest::Click(frame->View(), "button1007");
    if (auto* saved = frame->findChild<CSavedProfileDlg*>()) {
        Save(saved, dir, "saved-profile.png");
        guitest::Click(saved, "openReport");
        Save(saved, dir, "saved-profile-report.png");
        saved->close();
    } else {
        std::fprintf(stderr, "gui_screenshots: no confirmation after Generate Profile\n");
        ++failures;
    }
    SaveWithCaption(frame, dir, "main-saved.png");

    auto* fileMenu = frame->findChild<QMenu*>(QStringLiteral("menuFile"));
    fileMenu->popup(frame->mapToGlobal(QPoint(4, 20)));
    Save(fileMenu, dir, "menu-file.png");
    fileMenu->hide();

    auto* menu = frame->findChild<QMenu*>(QStringLiteral("menuPreference"));
    frame->View()->UpdatePreferenceChecks();
    menu->popup(frame->mapToGlobal(QPoint(40, 20)));
    Save(menu, dir, "menu-preference.png");
    menu->hide();
}

void RenderDialogs(const QDir& dir) {
    CSplashDlg splash;
    Save(&splash, dir, "splash.png");
    splash.hide();

    auto work = std::make_unique<AdjustWork>();
    InitAdjustWork(work.get());
    {
        CQuickModeDlg quick(work.get(), nullptr);
        Save(&quick, dir, "quick-mode.png");
    }
    // Changed between two dialogs, each in its own block, because the setting has to be in the
    // record when the dialog opens. The second picture shows the lightness row disabled.
    work->keepLightness = 1;
    {
        CQuickModeDlg quick(work.get(), nullptr);
        Save(&quick, dir, "quick-mode-keep-lightness.png");
    }

    CStrongAdjustDlg warning;
    warning.SetQuestion({3, {0, 100, 100, 0}, {237, 28, 36}});
    Save(&warning, dir, "strong-adjust.png");
    warning.hide();

    guitest::ModalAnswer<QMessageBox> box([&dir](QMessageBox* message) {
        Save(message, dir, "error-box.png");
        // Closes the box after its picture is taken; until then ShowError() below does not return.
        message->accept();
    });
    DialogPrompts prompts;
    prompts.ShowError(nullptr,
                      QStringLiteral("Error: Can not read the file. Please check the file."));
}

// Measures `lab` into the cell of patch `patchId` through the simulator's panel.
void Measure(CMeasurementDlg* dialog, int patchId, double l, double a, double b) {
    QTest::mouseClick(guitest::Patch(dialog, patchId), Qt::LeftButton);
    dialog->SimulatorPanel()->SetSampleLab(l, a, b);
    dialog->SimulatorPanel()->PressButton();
    if (!QTest::qWaitFor([] { return ActiveSimulator()->PendingPresses() == 0; },
                         guitest::kGuardMs)) {
        std::fprintf(stderr, "gui_screenshots: a press was not measured\n");
        ++failures;
    }
}

// The import list over a small chart, then the spot dialog it filled.
void RenderImport(const QDir& dir, AdjustSession* session) {
    // Lives to the end of the function, as the import reads the chart files from this folder.
    fixtures::TempDir temp;
    guitest::ChartFiles files;
    if (!guitest::WriteChartFiles(temp.path().string(), &files)) {
        std::fprintf(stderr, "gui_screenshots: cannot write the chart files\n");
        ++failures;
        return;
    }
    guitest::ScriptedPrompts prompts;
    CSpotColorDlg spot(session, &prompts, nullptr);
    spot.OpenInstrument();
    spot.show();
    // The import dialog opens modally from button1002, so its whole course is laid down here
    // beforehand.
    guitest::ModalAnswer<CImportDlg> answer([&](CImportDlg* import) {
        // Answers are used up in the order of the clicks: the target file for browseTarget, then
        // the printer file for browsePrinter.
        prompts.openAnswers = {QString::fromStdString(files.target),
                               QString::fromStdString(files.printer)};
        guitest::Click(import, "browseTarget");
        guitest::Click(import, "browsePrinter");
        // Taken before buttonImport is clicked, while the list is still open.
        Save(import, dir, "import.png");
        guitest::Click(import, "buttonImport");
    });
    guitest::Click(&spot, "button1002");
    if (!answer.Answered()) {
        ++failures;
    }
    Save(&spot, dir, "spot-color-imported.png");
}

// The chart dialog over the small chart, with an adjusted printer for a second pass.
void RenderChartDialog(const QDir& dir) {
    fixtures::TempDir temp;
    guitest::ChartFiles files;
    if (!guitest::WriteChartFiles(temp.path().string(), &files)) {
        std::fprintf(stderr, "gui_screenshots: cannot write the chart files\n");
        ++failures;
        return;
    }
    const auto session = AdjustSession::Create();
    InitAdjustWork(&session->work);
    guitest::ScriptedPrompts prompts;
    CChartModeDlg chart(session.get(), &prompts, nullptr);
    Save(&chart, dir, "chart-mode-empty.png");
    prompts.openAnswers = {QString::fromStdString(files.target),
                           QString::fromStdString(files.printer),
                           QString::fromStdString(files.adjusted)};
    guitest::Click(&chart, "button1101");
    guitest::Click(&chart, "button1111");
    guitest::Click(&chart, "button1121");
    Save(&chart, dir, "chart-mode.png");

    // The reading pane where chartread asks whether to read a misread strip again.
    fixtures::StubChartreadOnPath stub("A");
    prompts.openAnswers = {QString::fromStdString(stub.WriteChart("proof.ti2"))};
    prompts.saveAnswers = {QString::fromStdString(stub.File("proof.ti3"))};
    guitest::Click(&chart, "buttonReadChart");
    QPointer<CChartReadingDlg> pane = chart.findChild<CChartReadingDlg*>();
    const auto offered = [&pane](const char* name) {
        return QTest::qWaitFor(
            [&] { return pane && guitest::Child<QPushButton>(pane, name)->isVisible(); },
            guitest::kGuardMs);
    };
    if (pane == nullptr || !offered("choiceRead")) {
        std::fprintf(stderr, "gui_screenshots: the reading pane did not ask to read\n");
        ++failures;
        return;
    }
    guitest::Click(pane, "choiceRead");
    if (!offered("choiceReadAgain")) {
        std::fprintf(stderr, "gui_screenshots: the reading pane did not offer a second read\n");
        ++failures;
        return;
    }
    Save(pane, dir, "chart-reading.png");
    guitest::Click(pane, "cancelReading");
    if (!QTest::qWaitFor([&pane] { return pane.isNull(); }, guitest::kGuardMs)) {
        std::fprintf(stderr, "gui_screenshots: the reading pane did not close on Cancel\n");
        ++failures;
    }
}

void RenderMeasuringDialogs(const QDir& dir) {
    guitest::FreshSimulator();
    const auto session = AdjustSession::Create();
    InitAdjustWork(&session->work);
    guitest::ScriptedPrompts prompts;
    {
        CAccurateModeDlg accurate(session.get(), &prompts, nullptr);
        accurate.OpenInstrument();
        accurate.show();
        Measure(&accurate, 1048, 55, -37, -50);
        Measure(&accurate, 1051, 48, 74, -3);
        Measure(&accurate, 1049, 57, -30, -45);
        Measure(&accurate, 1052, 50, 66, 0);
        guitest::Click(&accurate, "check1083");
        Measure(&accurate, 1050, 56, -35, -49);
        Save(&accurate, dir, "accurate-mode.png");
        accurate.SimulatorPanel()->ChoosePreset(2);
        Save(accurate.SimulatorPanel(), dir, "simulator-panel.png");

        CalibrationSequence sequence(&accurate.Sheet().Measurement());
        CCalibrateDlg calibrate(&sequence, &prompts, &accurate);
        Save(&calibrate, dir, "calibrate.png");
        calibrate.hide();
    }

    CSpotColorDlg spot(session.get(), &prompts, nullptr);
    spot.OpenInstrument();
    spot.show();
    const char* const cmyk[3][4] = {
        {"0", "100", "100", "0"}, {"100", "0", "0", "0"}, {"30", "40", "0", "0"}};
    const double labs[3][3] = {{48, 70, 50}, {55, -37, -50}, {54, 3, -4}};
    for (int row = 0; row < 3; ++row) {
        for (int channel = 0; channel < 4; ++channel) {
            auto* field = spot.findChild<QLineEdit*>(
                QStringLiteral("edit") + QString::number(CSpotColorDlg::CmykFieldId(row, channel)));
            QTest::keyClicks(field, QString::fromLatin1(cmyk[row][channel]));
        }
        Measure(&spot, 1048 + 3 * row, labs[row][0], labs[row][1], labs[row][2]);
        Measure(&spot, 1049 + 3 * row, labs[row][0] + 2, labs[row][1] * 0.9, labs[row][2] * 0.9);
    }
    Save(&spot, dir, "spot-color.png");

    spot.hide();
    RenderImport(dir, session.get());

    for (int picture = kPictureBlack; picture <= kPictureDone; ++picture) {
        const QString name = QStringLiteral("calibration-picture-%1.png").arg(picture);
        if (!CalibrationPicture(picture).save(dir.filePath(name))) {
            ++failures;
        }
    }
}

}  // namespace
}  // namespace vellicor

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    if (argc != 2) {
        std::fprintf(stderr, "usage: gui_screenshots DIR\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "gui_screenshots: cannot make %s\n", argv[1]);
        return 1;
    }
    vellicor::RenderMainWindow(dir);
    vellicor::RenderDialogs(dir);
    vellicor::RenderMeasuringDialogs(dir);
    vellicor::RenderChartDialog(dir);
    return vellicor::failures == 0 ? 0 : 1;
}
