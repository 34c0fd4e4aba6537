#include "gui/CalibrateDlg.h"
#include "gui/ScreenFit.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include "gui/CalibrationPictures.h"
#include "gui/DialogUnits.h"
#include "gui/OverrideCursor.h"
#include "gui/ViewPrompts.h"
#include "instrument/InstrumentControl.h"

namespace vellicor {
namespace {

QPushButton* AddButton(QWidget* parent, const DialogUnits& du, int id, const char* text, int y) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QStringLiteral("button") + QString::number(id));
    button->setAutoDefault(false);
    du.Place(button, 7, y, 50, 14);
    return button;
}

}  // namespace

CCalibrateDlg::CCalibrateDlg(CalibrationSequence* sequence, ViewPrompts* prompts, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      sequence_(sequence),
      prompts_(prompts) {
    FitOnScreenWhenShown(this);
    setObjectName(QStringLiteral("dialog133"));
    setWindowTitle(QStringLiteral("Calibrate Measurement device"));
    setFont(DialogFont());
    setModal(true);
    const DialogUnits du = DialogUnits::ForFont(font());
    const QPoint origin = du.Point(66, 8);
    // The picture keeps its pixel size; the dialog grows to hold it if the font is small.
    setFixedSize(std::max(du.X(229), origin.x() + kCalibrationPictureWidth + du.X(7)),
                 std::max(du.Y(93), origin.y() + kCalibrationPictureHeight + du.Y(8)));

    calibrate_ = AddButton(this, du, 1000, "Calibration", 8);
    done_ = AddButton(this, du, 1, "Done", 52);
    done_->setDefault(true);
    cancel_ = AddButton(this, du, 2, "Cancel", 70);
    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("picture1058"));
    picture_->setGeometry(origin.x(), origin.y(), kCalibrationPictureWidth,
                          kCalibrationPictureHeight);

    connect(calibrate_, &QPushButton::clicked, this, &CCalibrateDlg::OnCalibration);
    connect(done_, &QPushButton::clicked, this, &CCalibrateDlg::accept);
    connect(cancel_, &QPushButton::clicked, this, &CCalibrateDlg::reject);

    sequence_->Init();
    ShowState();
}

void CCalibrateDlg::OnCalibration() {
    if (!sequence_->CalibrateEnabled()) {
        return;
    }
    CalibrationOutcome outcome;
    {
        const OverrideCursor wait(Qt::WaitCursor);
        outcome = sequence_->Calibrate([this] {
            ShowState();
            picture_->repaint();
        });
    }
    if (outcome == CalibrationOutcome::kDeviceError) {
        QString text = QString::fromLatin1(kDeviceErrorMessage);
        if (const std::string cause = InstrumentLastFailure().reason; !cause.empty()) {
            text += QStringLiteral("\n\n") + QString::fromStdString(cause);
        }
        prompts_->ShowError(this, text);
        // The instrument keeps whatever calibration it completed; measuring goes on.
        sequence_->Cancel();
        QDialog::reject();
        return;
    }
    ShowState();
}

void CCalibrateDlg::ShowState() {
    picture_->setPixmap(CalibrationPicture(sequence_->calibrationPicture));
    calibrate_->setEnabled(sequence_->CalibrateEnabled());
    done_->setEnabled(sequence_->DoneEnabled());
    cancel_->setEnabled(sequence_->CancelEnabled());
    if (sequence_->FocusOnDone()) {
        done_->setFocus();
    } else {
        calibrate_->setFocus();
    }
}

void CCalibrateDlg::accept() {
    // Enter must not end the dialog before both steps are done.
    if (!sequence_->DoneEnabled()) {
        return;
    }
    sequence_->Done();
    QDialog::accept();
}

void CCalibrateDlg::reject() {
    sequence_->Cancel();
    QDialog::reject();
}

}  // namespace vellicor
