#include "gui/VellicorApp.h"

#include "gui/Artwork.h"
#include "gui/MainFrm.h"
#include "gui/VellicorView.h"
#include "gui/ViewPrompts.h"

namespace vellicor {

CVellicorApp::CVellicorApp(AdjustSession* session, ViewPrompts* prompts)
    : session_(session), prompts_(prompts) {}

CVellicorApp::~CVellicorApp() = default;

bool CVellicorApp::InitInstance() {
    frame_ = std::make_unique<CMainFrame>(session_, prompts_);
    frame_->setWindowIcon(AppIcon());
    // The version box shows, and the form is reset, before the window appears.
    frame_->View()->OnInitialUpdate();
    frame_->setWindowTitle(QString::fromUtf8(kProductTitle));
    frame_->show();
    return true;
}

}  // namespace vellicor
