#pragma once
// "Verify Proof...": does a proof pass a print standard. The aim (a target profile or a
// measured target) and the criteria set are chosen, the proof's measurements imported, and
// the verdict table, the proof label and the trend of this printer's checks shown; the
// report can be saved. A view over workflow's CheckProof: the check itself is the command
// line's.

#include <QDialog>
#include <QString>

#include "workflow/ProofCheck.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSvgWidget;
class QTableWidget;

namespace vellicor {

class CVerifyProofDlg : public QDialog {
    Q_OBJECT

  public:
    explicit CVerifyProofDlg(QWidget* parent = nullptr);

    // The last check's result; empty before the first.
    const ProofCheckResult& Result() const { return result_; }
    bool Checked() const { return checked_; }

    // Makes the check with what the dialog holds ("Verify").
    void Verify();
    // Writes the last check's page to `path`, replacing a file the user chose to replace.
    bool SaveReport(const QString& path);

  private:
    void Browse(QLineEdit* edit, const QString& caption);
    void ShowResult();

    QLineEdit* proof_ = nullptr;
    QComboBox* aimKind_ = nullptr;
    QLineEdit* aim_ = nullptr;
    QComboBox* colorimetry_ = nullptr;
    QComboBox* criteria_ = nullptr;
    QLineEdit* printerName_ = nullptr;
    QLabel* verdict_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLineEdit* label_ = nullptr;
    QSvgWidget* trend_ = nullptr;
    QPushButton* save_ = nullptr;
    ProofCheckResult result_;
    bool checked_ = false;
};

}  // namespace vellicor
