#pragma once
// The main form: the four mode buttons, Choose Profile and Generate Profile with
// their fields, and the Preference and About commands. It decides nothing about
// colour: every step goes through the workflow over the one session.

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

#include "gui/ModeDialogs.h"
#include "work/AdjustWork.h"
#include "workflow/AdjustSession.h"
#include "workflow/ProfileWorkflow.h"
#include "workflow/SystemTexts.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vellicor {

class CReportPreview;
class ViewPrompts;

class CVellicorView : public QWidget {
    Q_OBJECT

  public:
    // Each mode's button runs what `dialogs` makes of its row; without a maker, the row's own
    // dialog.
    CVellicorView(AdjustSession* session, ViewPrompts* prompts, const ModeDialogMaker& dialogs = {},
                  QWidget* parent = nullptr);

    // The form's size in pixels, from its size in dialog units.
    QSize FormSize() const;

    // Fresh record, the version box, empty fields, only the mode buttons enabled.
    void OnInitialUpdate();
    void OnChooseProfile();
    void OnGenerateProfile();
    void OnAppAbout();
    // Ctrl+N: the form starts over, after asking about an adjusted profile not yet saved.
    void OnFileNew();

    // Choose Profile is enabled: a mode is set up.
    bool CanChooseProfile() const;
    // Generate Profile is enabled: a correction waits to be written.
    bool CanGenerateProfile() const;
    // Reads `path` and corrects it as Choose Profile does once its dialog has answered, after
    // asking about an adjusted profile not yet saved.
    bool ChooseProfileFile(const QString& path);
    // A profile given from outside the window (the command line, "Open With"): chosen as a
    // drop is, at once when a mode is set up, else as soon as a mode's dialog ends with OK.
    void ChooseWhenReady(const QString& path);
    // The profile waiting for a mode; empty when none is.
    const QString& WaitingPath() const { return waitingPath_; }
    // The settings changed after a profile was chosen: the same file is read and corrected
    // again at once, so Generate Profile always writes what the form now says. False (and
    // Generate Profile off) when no profile is chosen or the correction failed.
    bool RerunCorrection();
    // True when nothing unsaved would be lost, or the user agreed to lose it or saved it.
    bool ConfirmDiscard();
    // The chosen profile's full path; empty while none is chosen.
    const QString& ChosenPath() const { return chosenPath_; }
    bool HasUnsavedProfile() const { return unsaved_; }

    // The six Preference commands in menu order, in pairs.
    const std::array<QAction*, 6>& PreferenceActions() const { return preferences_; }
    // "B2A Follows A2B": the B2A tables follow the corrected A2B tables when checked.
    QAction* B2AFollowAction() const { return b2aFollows_; }
    // Sets the check marks from the record.
    void UpdatePreferenceChecks();
    // The settings Choose Profile would use, as the line under Generate Profile shows them.
    QString SettingsText() const;
    // The preview that is told of every correction the form makes; none by default.
    void SetPreview(CReportPreview* preview) { preview_ = preview; }

  signals:
    // A correction of the chosen profile finished without a failed table, from Choose Profile
    // or from a re-run.
    void correctionFinished(const vellicor::ChooseProfileResult& result);
    // The chosen profile changed: its full path, or empty when none is chosen.
    void profileChosen(const QString& path);
    // Generate Profile wrote the adjusted profile to `path`.
    void profileSaved(const QString& path);

  private:
    // Runs the dialog of the mode in ModeDialogRows()[row].
    void RunModeDialog(size_t row);
    bool RunChoose(const QString& path);
    void ForgetProfile();
    void ShowProfileName(const QString& path);
    void ShowWaitingProfile();
    void UpdateSettingsLine();
    void SetPreference(int32_t AdjustWork::*field, int32_t value);

    // What a cancelled mode dialog may have changed in the session.
    struct SessionCopy {
        AdjustWork work;
        AccurateSheetState accurate;
        SpotSheetState spot;
    };

    AdjustSession* session_;
    ViewPrompts* prompts_;
    // What each mode's button runs, in the order of ModeDialogRows().
    std::vector<ModeDialog> dialogs_;

    CReportPreview* preview_ = nullptr;
    QPushButton* chooseButton_ = nullptr;
    QPushButton* generateButton_ = nullptr;
    QLineEdit* modeEdit_ = nullptr;
    QLineEdit* profileEdit_ = nullptr;
    std::array<QAction*, 6> preferences_{};
    QAction* b2aFollows_ = nullptr;
    QLabel* settingsLine_ = nullptr;
    bool modeSet_ = false;  // a mode's dialog ended with OK since the form was reset
    QString chosenPath_;
    QString waitingPath_;
    // The correction in the record has not been written anywhere yet.
    bool unsaved_ = false;
    bool busy_ = false;  // a correction is running off the interface thread
};

}  // namespace vellicor
