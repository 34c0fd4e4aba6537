// gui_screenshots DIR: renders every window and dialog of the program to PNG files in
// DIR, without a display, so that the layouts can be looked at anywhere.

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <memory>

#include "fixtures/ProfileGenerator.h"
#include "fixtures/TempDir.h"
#include "gui/GuiTestSupport.h"
#include "gui/MainFrm.h"
#include "gui/QuickModeDlg.h"
#include "gui/SplashDlg.h"
#include "gui/StrongAdjustDlg.h"
#include "gui/VellicorApp.h"
#include "gui/VellicorView.h"

namespace vellicor {
namespace {

int failures = 0;

void Save(QWidget* widget, const QDir& dir, const char* name) {
    widget->show();
    if (!QTest::qWaitForWindowExposed(widget)) {
        std::fprintf(stderr, "gui_screenshots: %s was not shown\n", name);
        ++failures;
        return;
    }
    const QString path = dir.filePath(QString::fromLatin1(name));
    if (!widget->grab().save(path)) {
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

    auto work = std::make_unique<AdjustWork>();
    auto accurate = std::make_unique<AccurateSheetState>();
    auto spot = std::make_unique<SpotSheetState>();
    guitest::ScriptedPrompts prompts;
    CVellicorApp app(work.get(), accurate.get(), spot.get(), &prompts);
    app.InitInstance();
    CMainFrame* frame = app.MainFrame();
    Save(frame, dir, "main-start.png");

    guitest::ModalAnswer<CQuickModeDlg> quick(
        [](CQuickModeDlg* dialog) { guitest::Click(dialog, "button1"); });
    guitest::Click(frame->View(), "button1000");
    prompts.openAnswers << QString::fromStdString(profile);
    guitest::Click(frame->View(), "button1003");
    Save(frame, dir, "main-chosen.png");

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
        message->accept();
    });
    DialogPrompts prompts;
    prompts.ShowError(nullptr,
                      QStringLiteral("Error: Can not read the file. Please check the file."));
}

}  // namespace
}  // namespace vellicor

int main(int argc, char** argv) {
    QApplication application(argc, argv);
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
    return vellicor::failures == 0 ? 0 : 1;
}
