// vellicor: the window.

#include <QApplication>

#include "gui/Artwork.h"
#include "gui/DialogUnits.h"
#include "gui/VellicorApp.h"
#include "gui/ViewPrompts.h"
#include "icc/AtomicFile.h"
#include "work/AdjustWork.h"
#include "work/SheetState.h"

namespace {

// The one record of the process and the measuring dialogs' state beside it.
vellicor::AdjustWork work;
vellicor::AccurateSheetState accurateSheet;
vellicor::SpotSheetState spotSheet;

}  // namespace

int main(int argc, char** argv) {
    vellicor::InstallTemporaryFileCleanup();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellicor"));
    QApplication::setDesktopFileName(QStringLiteral("vellicor"));
    QApplication::setFont(vellicor::DialogFont());
    QApplication::setWindowIcon(vellicor::AppIcon());

    vellicor::DialogPrompts prompts;
    vellicor::CVellicorApp app(&work, &accurateSheet, &spotSheet, &prompts);
    if (!app.InitInstance()) {
        return 1;
    }
    return QApplication::exec();
}
