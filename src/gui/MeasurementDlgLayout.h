#pragma once
// Controls both measuring dialogs place the same way, in dialog units.

#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

namespace vellicor {

class DialogUnits;

QLabel* AddDialogText(QWidget* parent, const DialogUnits& du, const QString& name,
                      const QString& text, int x, int y, int cx, int cy, bool centred = false);
QPushButton* AddDialogButton(QWidget* parent, const DialogUnits& du, int id, const char* text,
                             int x, int y);
QCheckBox* AddAdjustedCheckBox(QWidget* parent, const DialogUnits& du, int x, int y);

}  // namespace vellicor
