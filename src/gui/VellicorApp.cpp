#include "gui/VellicorApp.h"

#include "gui/Artwork.h"
#include "gui/MainFrm.h"
#include "gui/VellicorView.h"
#include "gui/ViewPrompts.h"
#include "workflow/SystemTexts.h"

namespace vellicor {

CVellicorApp::CVellicorApp(AdjustWork* work, AccurateSheetState* accurate, SpotSheetState* spot,
                           ViewPrompts* prompts)
    : work_(work), accurate_(accurate), spot_(spot), prompts_(prompts) {}

CVellicorApp::~CVellicorApp() = default;

bool CVellicorApp::InitInstance() {
    frame_ = std::make_unique<CMainFrame>(work_, accurate_, spot_, prompts_);
    frame_->setWindowIcon(AppIcon());
    // The version box shows, and the form is reset, before the window appears.
    frame_->View()->OnInitialUpdate();
    frame_->setWindowTitle(QString::fromUtf8(kProductTitle));
    frame_->show();
    return true;
}

}  // namespace vellicor
