#pragma once
// The quick mode's choices: area, hue, level and lightness. Every opening starts
// from the defaults, and each click is written into the work record at once.

#include <QDialog>

#include "work/AdjustWork.h"

class QButtonGroup;
class QPushButton;

namespace vellicor {

class CQuickModeDlg : public QDialog {
    Q_OBJECT

  public:
    CQuickModeDlg(AdjustWork* work, QWidget* parent);

  private:
    void OnAreaClicked(int id);
    void OnHueClicked(int id);
    void OnLevelClicked(int id);
    void OnLightnessClicked(int id);

    AdjustWork* work_;
    QButtonGroup* area_ = nullptr;
    QButtonGroup* hue_ = nullptr;
    QButtonGroup* level_ = nullptr;
    QButtonGroup* lightness_ = nullptr;
    QPushButton* ok_ = nullptr;
};

}  // namespace vellicor
