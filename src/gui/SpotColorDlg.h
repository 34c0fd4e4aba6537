#pragma once
// The spot-colour measuring dialog: ten spot colours, each with its typed C, M, Y, K and the
// Target, Printer and optionally Printer(Adjusted) measurements, over SpotSheet.

#include <array>

#include "gui/MeasurementDlg.h"
#include "measure/SpotSheet.h"
#include "workflow/AdjustSession.h"

class QLineEdit;

namespace vellicor {

class CSpotColorDlg : public CMeasurementDlg {
    Q_OBJECT

  public:
    CSpotColorDlg(AdjustSession* session, ViewPrompts* prompts, QWidget* parent);

    // The CMYK field of a row and channel (0 C, 1 M, 2 Y, 3 K), as its control id names it.
    static int CmykFieldId(int row, int channel);

  private:
    void RefreshCmykFields() override;

    SpotSheet* spot_ = nullptr;
    std::array<std::array<QLineEdit*, kCmykChannels>, kSpotRows> fields_{};
};

}  // namespace vellicor
