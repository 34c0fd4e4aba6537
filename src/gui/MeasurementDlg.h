#pragma once
// What the accurate-mode and spot-colour dialogs share as views: the patch grid, the polling
// timer, Delete caught before any control, the file dialogs and message boxes, and the
// calibration dialog. Every decision is the sheet's; this class only carries a SheetAction
// out to the screen.

#include <QDialog>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <vector>

#include "instrument/MeasurementRecord.h"
#include "measure/MeasurementSheet.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace vellicor {

class CSimulatorPanel;
class DialogUnits;
class ColourPatch;
class ViewPrompts;

// The polling interval of the measuring button.
inline constexpr int kPollIntervalMs = 200;

class CMeasurementDlg : public QDialog {
    Q_OBJECT

  public:
    ~CMeasurementDlg() override;

    // Opens the instrument first: when it cannot be opened the device error is shown and the
    // dialog ends as cancelled without being shown.
    int exec() override;
    // What exec does before the dialog shows; false when the dialog has ended as cancelled.
    bool OpenInstrument();
    void accept() override;
    void reject() override;

    MeasurementSheet& Sheet() { return *sheet_; }
    bool Polling() const { return timer_.isActive(); }
    // The simulated instrument's panel, while the simulator is the instrument in use.
    CSimulatorPanel* SimulatorPanel() const { return panel_; }

  protected:
    CMeasurementDlg(ViewPrompts* prompts, QWidget* parent);

    // Builds what both dialogs have; the derived constructor calls it with its sheet made.
    void SetSheet(std::unique_ptr<MeasurementSheet> sheet);
    void AddPatch(ColourPatch* patch, int32_t column, int32_t row);
    void SetButtons(QPushButton* ok, QPushButton* cancel, QPushButton* loadFile,
                    QPushButton* import, QPushButton* exportCgats, QPushButton* calibration,
                    QCheckBox* useAdjusted);
    void Apply(const SheetAction& action);
    // Shows which profile a second pass corrects while the Printer(Adjusted) column is in use.
    void AddSecondPassNote(const DialogUnits& du, int x, int y, int cx, int cy);
    // Spot colours show their typed CMYK texts again; the accurate dialog has none.
    virtual void RefreshCmykFields() {}

    MeasurementRecord measurement_;
    ViewPrompts* prompts_;

  private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void RunCalibration();
    void RunImport();
    void RedrawFrames();
    void RepaintCell(int32_t cell, const SheetAction& action);
    // Each measured cell tells its L*a*b* and its row's target-printer delta E00 as a tooltip.
    void UpdateCellTips();
    // Measurements taken here and still in the grid would be lost by a cancel.
    bool HoldsTakenMeasurements() const;

    std::unique_ptr<MeasurementSheet> sheet_;
    std::vector<ColourPatch*> patches_;  // by cell
    QCheckBox* useAdjusted_ = nullptr;
    QLabel* secondPassNote_ = nullptr;
    CSimulatorPanel* panel_ = nullptr;
    QTimer timer_;
    bool ended_ = false;
    // The instrument measured into the grid since the dialog opened.
    bool taken_ = false;
};

}  // namespace vellicor
