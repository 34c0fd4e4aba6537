#pragma once
// After Generate Profile: where the adjusted profile went and what it holds (the report's
// summary), with "Open report", which writes the report page beside the profile and opens it
// in the desktop's browser.

#include <QDialog>
#include <QString>

#include <optional>

#include "report/ProfileReport.h"

class QLabel;

namespace vellicor {

class ViewPrompts;

class CSavedProfileDlg : public QDialog {
    Q_OBJECT

  public:
    // `report` (copied) may be null when no report could be made; the dialog then only names
    // the file.
    CSavedProfileDlg(const QString& profilePath, const ProfileReport* report, ViewPrompts* prompts,
                     QWidget* parent = nullptr);

    // Where "Open report" writes the page: beside the profile, by its name.
    static QString ReportPathFor(const QString& profilePath);

    void OnOpenReport();

  private:
    QString profilePath_;
    std::optional<ProfileReport> report_;
    ViewPrompts* prompts_;
};

}  // namespace vellicor
