#pragma once
// The accurate-mode measuring dialog: three patches, each measured as Target, Printer and
// optionally Printer(Adjusted), over AccurateSheet.

#include "gui/MeasurementDlg.h"
#include "workflow/AdjustSession.h"

namespace vellicor {

class CAccurateModeDlg : public CMeasurementDlg {
    Q_OBJECT

  public:
    CAccurateModeDlg(AdjustSession* session, ViewPrompts* prompts, QWidget* parent);
};

}  // namespace vellicor
