// vellicor: the window.

#include <QApplication>

#include <memory>

#include "gui/Artwork.h"
#include "gui/DialogUnits.h"
#include "gui/VellicorApp.h"
#include "gui/ViewPrompts.h"
#include "icc/AtomicFile.h"
#include "workflow/AdjustSession.h"

int main(int argc, char** argv) {
    // The one session of the process; it outlives every window that works on it.
    const std::unique_ptr<vellicor::AdjustSession> session = vellicor::AdjustSession::Create();
    vellicor::InstallTemporaryFileCleanup();
    QApplication application(argc, argv);
    // Where the window's remembered places and choices are kept.
    QApplication::setOrganizationName(QStringLiteral("Vellicor"));
    QApplication::setApplicationName(QStringLiteral("Vellicor"));
    QApplication::setDesktopFileName(QStringLiteral("vellicor"));
    QApplication::setFont(vellicor::DialogFont());
    QApplication::setWindowIcon(vellicor::AppIcon());

    vellicor::DialogPrompts prompts;
    vellicor::CVellicorApp app(session.get(), &prompts);
    if (!app.InitInstance()) {
        return 1;
    }
    // `vellicor FILE.icc`, as the desktop's "Open With" starts it.
    app.OpenGivenFiles(QApplication::arguments().mid(1));
    return QApplication::exec();
}
