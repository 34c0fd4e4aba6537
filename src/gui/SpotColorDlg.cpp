#include "gui/SpotColorDlg.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "gui/ColourPatch.h"
#include "gui/DialogHeading.h"
#include "gui/DialogUnits.h"
#include "gui/MeasurementDlgLayout.h"
#include "gui/ViewPrompts.h"
#include "workflow/SystemTexts.h"

namespace vellicor {
namespace {

constexpr int kWidthDlu = 279;
constexpr int kHeightDlu = 305;
// Columns start 51 units apart and patches are 45 wide, which leaves 6 units between them. The ink
// fields start 22 apart and are placed 20 wide.
constexpr std::array<int, kSheetColumns> kColumnX{110, 161, 212};
constexpr std::array<int, kCmykChannels> kFieldX{22, 44, 66, 88};
constexpr int kFirstRowY = 56;
constexpr int kRowStep = 20;
constexpr int kPatchWidth = 45;
constexpr int kPatchHeight = 15;

int RowY(int row) {
    return kFirstRowY + kRowStep * row;
}

// Patches of the first three rows keep the accurate dialog's ids; the others follow on.
int PatchId(int row, int column) {
    // Row 2, column 2 gives 1048 + 6 + 2 = 1056, while row 3, column 0 starts again at 1059, so
    // one formula cannot serve all rows.
    return row < 3 ? 1048 + 3 * row + column : 1059 + 3 * (row - 3) + column;
}

}  // namespace

// Row 0 has irregular ids and reads them from a table; later rows count on by four, so row 2,
// channel 3 gives 1011 + 4 + 3 = 1018. Both arguments start at zero.
int CSpotColorDlg::CmykFieldId(int row, int channel) {
    static constexpr std::array<int, kCmykChannels> kFirstRow{1080, 1008, 1009, 1010};
    return row == 0 ? kFirstRow.at(static_cast<size_t>(channel)) : 1011 + 4 * (row - 1) + channel;
}

CSpotColorDlg::CSpotColorDlg(AdjustSession* session, ViewPrompts* prompts, QWidget* parent)
    : CMeasurementDlg(prompts, parent) {
    setObjectName(QStringLiteral("dialog132"));
    setWindowTitle(DialogTitle(QString::fromUtf8(ModeName(kModeSpot))));
    setFont(DialogFont());
    const DialogUnits du = DialogUnits::ForFont(font());
    setFixedSize(du.Size(kWidthDlu, kHeightDlu));
    auto sheet = std::make_unique<SpotSheet>(session->work, session->spot, measurement_);
    spot_ = sheet.get();
    SetSheet(std::move(sheet));

    AddDialogHeading(this, du, ModeName(kModeSpot), kWidthDlu);
    static constexpr std::array<const char*, kCmykChannels> kChannels{"C", "M", "Y", "K"};
    for (int channel = 0; channel < kCmykChannels; ++channel) {
        AddDialogText(this, du, QStringLiteral("label") + QLatin1String(kChannels[channel]),
                      QString::fromLatin1(kChannels[channel]), kFieldX[channel], 44, 20, 10, true);
    }
    AddDialogText(this, du, QStringLiteral("labelTarget"), QStringLiteral("Target"), kColumnX[0],
                  44, kPatchWidth, 10, true);
    AddDialogText(this, du, QStringLiteral("labelPrinter"), QStringLiteral("Printer"), kColumnX[1],
                  44, kPatchWidth, 10, true);
    QCheckBox* useAdjusted = AddAdjustedCheckBox(this, du, kColumnX[2], 44);

    for (int row = 0; row < kSpotRows; ++row) {
        AddDialogText(this, du, QStringLiteral("labelRow") + QString::number(row + 1),
                      QString::number(row + 1) + QLatin1Char('.'), 7, RowY(row) + 2, 14, 10);
        for (int channel = 0; channel < kCmykChannels; ++channel) {
            auto* field = new QLineEdit(this);
            field->setObjectName(QStringLiteral("edit") +
                                 QString::number(CmykFieldId(row, channel)));
            field->setAlignment(Qt::AlignCenter);
            du.Place(field, kFieldX[channel], RowY(row) + 1, 20, 12);
            connect(field, &QLineEdit::textEdited, this, [this, row, channel](const QString& text) {
                spot_->SetCmykText(row, channel, text.toStdString());
            });
            fields_[static_cast<size_t>(row)][static_cast<size_t>(channel)] = field;
        }
        for (int column = 0; column < kSheetColumns; ++column) {
            auto* patch = new ColourPatch(this);
            patch->setObjectName(QStringLiteral("patch") + QString::number(PatchId(row, column)));
            du.Place(patch, kColumnX[column], RowY(row), kPatchWidth, kPatchHeight);
            AddPatch(patch, column, row);
        }
    }
    AddDialogText(this, du, QStringLiteral("labelDelete"), QStringLiteral("Delete by [Del]"),
                  kColumnX[2], RowY(kSpotRows) - 2, 62, 10);

    QPushButton* loadFile = AddDialogButton(this, du, 1000, "Load File", 7, 284);
    QPushButton* import = AddDialogButton(this, du, 1002, "Import...", 7, 264);
    QPushButton* exportCgats = AddDialogButton(this, du, 1003, "Export...", 60, 264);
    QPushButton* calibration = AddDialogButton(this, du, 1001, "Calibration", 60, 284);
    QPushButton* ok = AddDialogButton(this, du, 1, "OK", 168, 284);
    ok->setDefault(true);
    QPushButton* cancel = AddDialogButton(this, du, 2, "Cancel", 222, 284);
    SetButtons(ok, cancel, loadFile, import, exportCgats, calibration, useAdjusted);
    AddSecondPassNote(du, 113, 264, 160, 18);
}

void CSpotColorDlg::RefreshCmykFields() {
    for (int row = 0; row < kSpotRows; ++row) {
        for (int channel = 0; channel < kCmykChannels; ++channel) {
            QLineEdit* field = fields_[static_cast<size_t>(row)][static_cast<size_t>(channel)];
            const QString text = QString::fromStdString(spot_->CmykText(row, channel));
            // Equal text is left alone, because setText moves the cursor to the end and clears the
            // undo history, which would disturb someone typing in the field.
            if (field->text() != text) {
                field->setText(text);
            }
        }
    }
}

}  // namespace vellicor
