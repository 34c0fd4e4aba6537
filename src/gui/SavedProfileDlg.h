#pragma once
// After Generate Profile: where the adjusted profile went and what it holds (the report's
// summary), with "Open report", which writes the report page beside the profile and opens it
// in the desktop's browser.

#include <QDialog>
#include <QString>

#include <optional>

#include "report/ProfileReport.h"

class QLabel;
class QPushButton;

namespace vellicor {

class ViewPrompts;

class CSavedProfileDlg : public QDialog {
    Q_OBJECT

  public:
    // `report` (copied) may be null when no report could be made; the dialog then only names
    // the file. `note`, when not empty, is shown under the summary (what the profile's B2A
    // tables do not agree with). `offerVerify`: after a chart correction, the note offers to
    // verify the next proof, the one made through the saved profile.
    CSavedProfileDlg(const QString& profilePath, const ProfileReport* report, ViewPrompts* prompts,
                     QWidget* parent = nullptr, const QString& note = QString(),
                     bool offerVerify = false);

    // Where "Open report" writes the page: beside the profile, by its name.
    static QString ReportPathFor(const QString& profilePath);

    // Writes the page, says where, and asks the desktop to open it; the page's folder can then
    // be opened too, for a desktop without a browser.
    void OnOpenReport();
    void OnOpenFolder();
    // Copies the profile into the user's colour folder, asking before one of its name there is
    // replaced, and says where it went.
    void OnInstallProfile();
    // "Verify Next Proof...": the verification dialog, modal.
    void OnVerifyNextProof();

  private:
    QString profilePath_;
    std::optional<ProfileReport> report_;
    ViewPrompts* prompts_;
    bool written_ = false;  // the page beside the profile is this dialog's
    QLabel* reportPath_ = nullptr;
    QPushButton* openFolder_ = nullptr;
    QLabel* installed_ = nullptr;
};

}  // namespace vellicor
