#pragma once
// "Verify Proof...": does a proof pass a print standard. The aim (a target profile or a
// measured target) and the criteria set are chosen, the proof's measurements imported, its
// wedge measured patch by patch with the instrument or read strip by strip with chartread, and
// the verdict table, the proof label and the trend of this printer's checks shown; the report
// can be saved. A view over workflow's CheckProof (the command line's check), verify's
// WedgeSheet and measure's ChartReadingPane.

#include <QDialog>
#include <QString>
#include <QTimer>

#include <memory>

#include "verify/WedgeSheet.h"
#include "workflow/ProofCheck.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSvgWidget;
class QTableWidget;

namespace vellicor {

class CSimulatorPanel;
class ViewPrompts;

class CVerifyProofDlg : public QDialog {
    Q_OBJECT

  public:
    CVerifyProofDlg(ViewPrompts* prompts, QWidget* parent = nullptr);
    ~CVerifyProofDlg() override;

    // The last check's result; empty before the first.
    const ProofCheckResult& Result() const { return result_; }
    bool Checked() const { return checked_; }

    // Makes the check with what the dialog holds ("Verify").
    void Verify();
    // Writes the last check's page to `path`, replacing a file the user chose to replace.
    bool SaveReport(const QString& path);
    // "Start Measuring": the wedge named in the dialog, patch by patch from its first.
    void StartMeasuring();
    // "Measure Again": the patch chosen in the list is the next one.
    void MeasureAgain();
    // "Read with chartread...": the printed wedge (the .ti2 named as the wedge, or one the
    // user chooses) read strip by strip into the proof's measurements.
    void ReadChart();
    const WedgeSheet* Sheet() const { return sheet_.get(); }

  private:
    void Browse(QLineEdit* edit, const QString& caption);
    void ShowResult();
    void Poll();
    void ShowSheet();

    QLineEdit* proof_ = nullptr;
    QComboBox* aimKind_ = nullptr;
    QLineEdit* aim_ = nullptr;
    QCheckBox* mixed_ = nullptr;
    QComboBox* colorimetry_ = nullptr;
    QComboBox* criteria_ = nullptr;
    QLineEdit* printerName_ = nullptr;
    QLabel* verdict_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLineEdit* label_ = nullptr;
    QSvgWidget* trend_ = nullptr;
    QPushButton* save_ = nullptr;
    QLineEdit* wedge_ = nullptr;
    QLabel* next_ = nullptr;
    QListWidget* wedgePatches_ = nullptr;
    QTimer poll_;
    std::unique_ptr<WedgeSheet> sheet_;
    CSimulatorPanel* panel_ = nullptr;
    ViewPrompts* prompts_;
    ProofCheckResult result_;
    bool checked_ = false;
};

}  // namespace vellicor
