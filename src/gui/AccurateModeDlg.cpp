#include "gui/AccurateModeDlg.h"

#include <QCheckBox>
#include <QPushButton>

#include <array>

#include "gui/ColourPatch.h"
#include "gui/DialogHeading.h"
#include "gui/DialogUnits.h"
#include "gui/MeasurementDlgLayout.h"
#include "gui/ViewPrompts.h"
#include "measure/AccurateSheet.h"
#include "workflow/SystemTexts.h"

namespace vellicor {
namespace {

constexpr int kWidthDlu = 234;
constexpr int kHeightDlu = 165;
constexpr std::array<int, kSheetColumns> kColumnX{34, 97, 160};
constexpr std::array<int, kAccurateRows> kRowY{56, 76, 96};
constexpr int kPatchWidth = 45;
constexpr int kPatchHeight = 15;
constexpr int kFirstPatchId = 1048;

}  // namespace

CAccurateModeDlg::CAccurateModeDlg(AdjustSession* session, ViewPrompts* prompts, QWidget* parent)
    : CMeasurementDlg(prompts, parent) {
    setObjectName(QStringLiteral("dialog131"));
    setWindowTitle(DialogTitle(QString::fromUtf8(ModeName(kModeAccurate))));
    setFont(DialogFont());
    const DialogUnits du = DialogUnits::ForFont(font());
    setFixedSize(du.Size(kWidthDlu, kHeightDlu));
    SetSheet(std::make_unique<AccurateSheet>(session->work, session->accurate, measurement_));

    AddDialogHeading(this, du, ModeName(kModeAccurate), kWidthDlu);
    AddDialogText(this, du, QStringLiteral("labelTarget"), QStringLiteral("Target"), kColumnX[0],
                  44, kPatchWidth, 10, true);
    AddDialogText(this, du, QStringLiteral("labelPrinter"), QStringLiteral("Printer"), kColumnX[1],
                  44, kPatchWidth, 10, true);
    QCheckBox* useAdjusted = AddAdjustedCheckBox(this, du, kColumnX[2], 44);
    for (int row = 0; row < kAccurateRows; ++row) {
        AddDialogText(this, du, QStringLiteral("labelRow") + QString::number(row + 1),
                      QString::number(row + 1) + QLatin1Char('.'), 20, kRowY[row] + 3, 12, 10);
        for (int column = 0; column < kSheetColumns; ++column) {
            auto* patch = new ColourPatch(this);
            patch->setObjectName(QStringLiteral("patch") +
                                 QString::number(kFirstPatchId + 3 * row + column));
            du.Place(patch, kColumnX[column], kRowY[row], kPatchWidth, kPatchHeight);
            AddPatch(patch, column, row);
        }
    }
    AddDialogText(this, du, QStringLiteral("labelDelete"), QStringLiteral("Delete by [Del]"),
                  kColumnX[2], 116, 70, 10);

    QPushButton* loadFile = AddDialogButton(this, du, 1000, "Load File", 7, 144);
    QPushButton* import = AddDialogButton(this, du, 1002, "Import...", 7, 124);
    QPushButton* exportCgats = AddDialogButton(this, du, 1003, "Export...", 60, 124);
    QPushButton* calibration = AddDialogButton(this, du, 1001, "Calibration", 60, 144);
    QPushButton* ok = AddDialogButton(this, du, 1, "OK", 124, 144);
    ok->setDefault(true);
    QPushButton* cancel = AddDialogButton(this, du, 2, "Cancel", 177, 144);
    SetButtons(ok, cancel, loadFile, import, exportCgats, calibration, useAdjusted);
    AddSecondPassNote(du, 113, 125, 116, 18);
}

}  // namespace vellicor
