#include "gui/ModeDialogs.h"

#include <array>

#include "gui/AccurateModeDlg.h"
#include "gui/ChartModeDlg.h"
#include "gui/QuickModeDlg.h"
#include "gui/SpotColorDlg.h"
#include "work/AdjustWork.h"

namespace vellicor {
namespace {

template <typename Dialog>
bool RunMeasuringDialog(AdjustSession* session, ViewPrompts* prompts, QWidget* owner) {
    Dialog dialog(session, prompts, owner);
    return dialog.exec() == QDialog::Accepted;
}

bool RunQuickDialog(AdjustSession* session, ViewPrompts*, QWidget* owner) {
    CQuickModeDlg dialog(&session->work, owner);
    return dialog.exec() == QDialog::Accepted;
}

const std::array<ModeDialogRow, 4> kModeDialogRows = {{
    {kModeQuick, 1000, "Adjust All Color\n(Quick Mode)", RunQuickDialog},
    {kModeAccurate, 1001, "Adjust All Color\n(Accurate Mode)",
     RunMeasuringDialog<CAccurateModeDlg>},
    {kModeSpot, 1002, nullptr, RunMeasuringDialog<CSpotColorDlg>},
    {kModeChart, 1010, nullptr, RunMeasuringDialog<CChartModeDlg>},
}};

}  // namespace

std::span<const ModeDialogRow> ModeDialogRows() {
    return kModeDialogRows;
}

ModeDialog RowDialog(const ModeDialogRow& row, AdjustSession* session, ViewPrompts* prompts) {
    const auto run = row.run;
    if (run == nullptr) {
        return {};
    }
    return [run, session, prompts](QWidget* owner) { return run(session, prompts, owner); };
}

}  // namespace vellicor
