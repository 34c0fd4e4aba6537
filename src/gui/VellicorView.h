#pragma once
// The main form: the four mode buttons, Choose Profile and Generate Profile with
// their fields, and the Preference and About commands. It decides nothing about
// colour: every step goes through the workflow over the one session.

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

#include "work/AdjustWork.h"
#include "workflow/AdjustSession.h"
#include "workflow/SystemTexts.h"

class QAction;
class QLineEdit;
class QPushButton;

namespace vellicor {

class CReportPreview;
class ViewPrompts;

class CVellicorView : public QWidget {
    Q_OBJECT

  public:
    // Runs a mode's dialog modally over `owner`; true when it ended with OK.
    using ModeDialog = std::function<bool(QWidget* owner)>;

    CVellicorView(AdjustSession* session, ViewPrompts* prompts, QWidget* parent = nullptr);

    // The form's size in pixels, from its size in dialog units.
    QSize FormSize() const;

    // Fresh record, the version box, empty fields, only the mode buttons enabled.
    void OnInitialUpdate();
    // Replaces the dialog a mode button opens (tests answer in place of the user).
    void SetModeDialog(int32_t mode, ModeDialog dialog);

    void OnAdjustQuick();
    void OnAdjustAccurate();
    void OnAdjustSpot();
    void OnAdjustChart();
    void OnChooseProfile();
    void OnGenerateProfile();
    void OnAppAbout();

    // The six Preference commands in menu order, in pairs.
    const std::array<QAction*, 6>& PreferenceActions() const { return preferences_; }
    // Sets the check marks from the record.
    void UpdatePreferenceChecks();

    // The preview that is told of every correction the form makes; none by default.
    void SetPreview(CReportPreview* preview) { preview_ = preview; }

  private:
    void RunModeDialog(int32_t mode);
    void SetPreference(int32_t AdjustWork::*field, int32_t value);

    AdjustSession* session_;
    ViewPrompts* prompts_;
    ModeDialog quickDialog_;
    ModeDialog accurateDialog_;
    ModeDialog spotDialog_;
    ModeDialog chartDialog_;

    CReportPreview* preview_ = nullptr;
    QPushButton* chooseButton_ = nullptr;
    QPushButton* generateButton_ = nullptr;
    QLineEdit* modeEdit_ = nullptr;
    QLineEdit* profileEdit_ = nullptr;
    std::array<QAction*, 6> preferences_{};
};

}  // namespace vellicor
