#include "gui/VellicorApp.h"

#include <QApplication>

#include "gui/Artwork.h"
#include "gui/MainFrm.h"
#include "gui/VellicorView.h"
#include "gui/ViewPrompts.h"
#include "instrument/InstrumentControl.h"
#include "workflow/SystemTexts.h"

namespace vellicor {

CVellicorApp::CVellicorApp(AdjustSession* session, ViewPrompts* prompts)
    : session_(session), prompts_(prompts) {}

CVellicorApp::~CVellicorApp() {
    SetInstrumentBeepHook({});
}

bool CVellicorApp::InitInstance() {
    // A press of the instrument's button that takes a measurement is acknowledged by the
    // system's beep.
    SetInstrumentBeepHook([] { QApplication::beep(); });
    frame_ = std::make_unique<CMainFrame>(session_, prompts_);
    frame_->setWindowIcon(AppIcon());
    // The version box shows, and the form is reset, before the window appears.
    frame_->View()->OnInitialUpdate();
    frame_->setWindowTitle(QString::fromUtf8(kProductTitle));
    frame_->show();
    return true;
}

}  // namespace vellicor
