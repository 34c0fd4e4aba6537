#pragma once
// Start-up: the window, the form's first update (with the version box) before the
// window shows, the caption and the icon, and the beep of the instrument's button, which
// stays installed while the application lives.

#include <QStringList>

#include <memory>

#include "gui/ModeDialogs.h"
#include "workflow/AdjustSession.h"

namespace vellicor {

class CMainFrame;
class ViewPrompts;

class CVellicorApp {
  public:
    // `dialogs` makes what the form's mode buttons run (CVellicorView).
    CVellicorApp(AdjustSession* session, ViewPrompts* prompts, ModeDialogMaker dialogs = {});
    ~CVellicorApp();
    CVellicorApp(const CVellicorApp&) = delete;
    CVellicorApp& operator=(const CVellicorApp&) = delete;

    // Creates and shows the main window. Returns false when it could not be made.
    bool InitInstance();
    CMainFrame* MainFrame() const { return frame_.get(); }
    // The files the program was started with (its arguments after the program's name): the
    // first is the profile to choose, as a drop on the window chooses it.
    void OpenGivenFiles(const QStringList& files);

  private:
    AdjustSession* session_;
    ViewPrompts* prompts_;
    ModeDialogMaker dialogs_;
    std::unique_ptr<CMainFrame> frame_;
};

}  // namespace vellicor
