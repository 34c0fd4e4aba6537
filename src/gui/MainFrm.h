#pragma once
// The program's one window: the File, Preference and Help menus over the main form, and the
// preview under it, which takes whatever room the window is given beyond its opening size.

#include <QMainWindow>
#include <QMenu>
#include <QString>

#include "gui/ModeDialogs.h"
#include "workflow/AdjustSession.h"

namespace vellicor {

class CReportPreview;
class CVellicorView;
class ViewPrompts;

// Where the window opens and its smallest size, in pixels, unless the form needs more.
inline constexpr int kFrameX = 150;
inline constexpr int kFrameY = 150;
inline constexpr int kFrameWidth = 357;
inline constexpr int kFrameHeight = 345;
// The preview under the form: its pictures scroll, so the window still fits a small screen.
inline constexpr int kPreviewHeight = 270;

class CMainFrame : public QMainWindow {
    Q_OBJECT

  public:
    // `dialogs` makes what the form's mode buttons run (CVellicorView).
    CMainFrame(AdjustSession* session, ViewPrompts* prompts, const ModeDialogMaker& dialogs = {});

    CVellicorView* View() const { return view_; }
    CReportPreview* Preview() const { return preview_; }

  protected:
    // Quit and the window's close button ask before an unsaved profile is lost; the window's
    // place is remembered for the next start.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // A profile file dropped on the window is chosen as Choose Profile would choose it.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void CreateMenus();
    void PlaceWindow();
    void KeepOnScreen();
    void ShowProfileInTitle(const QString& path);
    // Recent Profiles: the profiles chosen last, newest first, kept for the next start.
    void RememberRecentProfile(const QString& path);
    void FillRecentMenu();

    CVellicorView* view_;
    CReportPreview* preview_;
    ViewPrompts* prompts_;
    QMenu* recentMenu_ = nullptr;
};

}  // namespace vellicor
