#pragma once
// The program's one window: fixed in size, with the File, Preference and Help menus
// over the main form.

#include <QMainWindow>

#include "workflow/AdjustSession.h"

namespace vellicor {

class CVellicorView;
class ViewPrompts;

// Where the window opens and the size it keeps, in pixels, unless the form needs more.
inline constexpr int kFrameX = 150;
inline constexpr int kFrameY = 150;
inline constexpr int kFrameWidth = 357;
inline constexpr int kFrameHeight = 345;

class CMainFrame : public QMainWindow {
    Q_OBJECT

  public:
    CMainFrame(AdjustSession* session, ViewPrompts* prompts);

    CVellicorView* View() const { return view_; }

  private:
    void CreateMenus();

    CVellicorView* view_;
};

}  // namespace vellicor
