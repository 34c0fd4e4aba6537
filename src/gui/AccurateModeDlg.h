#pragma once
// The accurate-mode measuring dialog: three patches, each measured as Target, Printer and
// optionally Printer(Adjusted), over AccurateSheet.

#include "gui/MeasurementDlg.h"
#include "work/AdjustWork.h"
#include "work/SheetState.h"

namespace vellicor {

class CAccurateModeDlg : public CMeasurementDlg {
    Q_OBJECT

  public:
    CAccurateModeDlg(AdjustWork* work, AccurateSheetState* state, ViewPrompts* prompts,
                     QWidget* parent);
};

}  // namespace vellicor
