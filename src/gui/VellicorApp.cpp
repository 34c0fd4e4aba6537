#include "gui/VellicorApp.h"

#include <QApplication>
#include <QFileInfo>
#include <QUrl>

#include <utility>

#include "gui/Artwork.h"
#include "gui/InstrumentMenu.h"
#include "gui/MainFrm.h"
#include "gui/VellicorView.h"
#include "gui/ViewPrompts.h"
#include "instrument/InstrumentControl.h"
#include "instrument/InstrumentDriver.h"
#include "workflow/SystemTexts.h"

namespace vellicor {

CVellicorApp::CVellicorApp(AdjustSession* session, ViewPrompts* prompts, ModeDialogMaker dialogs)
    : session_(session), prompts_(prompts), dialogs_(std::move(dialogs)) {}

CVellicorApp::~CVellicorApp() {
    SetInstrumentBeepHook({});
    SetInstrumentWaitHook({});
}

bool CVellicorApp::InitInstance() {
    // A press of the instrument's button that takes a measurement is acknowledged by the
    // system's beep.
    SetInstrumentBeepHook([] { QApplication::beep(); });
    // A real instrument may take seconds to answer: the windows keep drawing meanwhile, but
    // take no input that could call the instrument again.
    SetInstrumentWaitHook(
        [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    ApplyRememberedInstrument();
    frame_ = std::make_unique<CMainFrame>(session_, prompts_, dialogs_);
    frame_->setWindowIcon(AppIcon());
    // The version box shows, and the form is reset, before the window appears.
    frame_->View()->OnInitialUpdate();
    frame_->setWindowTitle(QString::fromUtf8(kProductTitle));
    frame_->show();
    return true;
}

void CVellicorApp::OpenGivenFiles(const QStringList& files) {
    if (frame_ == nullptr || files.isEmpty()) {
        return;
    }
    // "Open With" may hand over a URL of a local file.
    const QUrl url(files.first());
    const QString path = url.isLocalFile() ? url.toLocalFile() : files.first();
    frame_->View()->ChooseWhenReady(QFileInfo(path).absoluteFilePath());
}

}  // namespace vellicor
