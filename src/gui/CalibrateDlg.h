#pragma once
// The calibration dialog: black first, then white, with a guidance picture for each state.
// The calibration sequence decides; this view shows its picture and buttons.

#include <QDialog>

#include "instrument/CalibrationSequence.h"

class QLabel;
class QPushButton;

namespace vellicor {

class ViewPrompts;

class CCalibrateDlg : public QDialog {
    Q_OBJECT

  public:
    CCalibrateDlg(CalibrationSequence* sequence, ViewPrompts* prompts, QWidget* parent);

    void accept() override;
    void reject() override;

  private:
    void OnCalibration();
    void ShowState();

    CalibrationSequence* sequence_;
    ViewPrompts* prompts_;
    QLabel* picture_ = nullptr;
    QPushButton* calibrate_ = nullptr;
    QPushButton* done_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace vellicor
