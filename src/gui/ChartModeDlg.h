#pragma once
// The chart dialog: a target file, a printer file and an optional adjusted-printer file (the
// proof measured through the profile about to be chosen, for a second pass), what they pair
// into, both papers and the delta E00 between them, the files' repeated readings and the
// measuring noise they tell, the colorimetry the correction aims at (a choice the dialog
// insists on when the papers differ), and an optional proofer's profile whose gamut bounds what
// the patches ask, over ChartSheet. The printer's file can also be read here from the printed
// chart with chartread. OK puts the session in chart mode.

#include <QDialog>
#include <QRect>
#include <QString>

#include <array>

#include "measure/ChartSheet.h"
#include "workflow/AdjustSession.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vellicor {

class ViewPrompts;

class CChartModeDlg : public QDialog {
    Q_OBJECT

  public:
    CChartModeDlg(AdjustSession* session, ViewPrompts* prompts, QWidget* parent);

    const ChartSheet& Sheet() const { return sheet_; }

  private:
    void Browse(ChartFile file);
    void SetFile(ChartFile file, const QString& path);
    // The printer's measurements from a chart read here.
    void ReadChart();
    void Clear(ChartFile file);
    void BrowseProofer();
    void SetProofer(const QString& path);
    void ChooseAim(int index);
    void Refresh();
    void OnOk();

    AdjustSession* session_;
    ViewPrompts* prompts_;
    ChartSheet sheet_;
    std::array<QLineEdit*, kChartFiles> fields_{};
    QLineEdit* proofer_ = nullptr;
    QComboBox* aim_ = nullptr;
    QLabel* summary_ = nullptr;
    QCheckBox* mixed_ = nullptr;
    QRect summaryWhole_;
    QRect summaryBelowChoice_;
    QPushButton* ok_ = nullptr;
    QString readNote_;  // what the reading that gave the printer's file read
};

}  // namespace vellicor
