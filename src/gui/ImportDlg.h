#pragma once
// "Import...": a target, a printer and optionally an adjusted-printer file, and the list of
// their paired patches to choose the measuring dialog's rows from. A view over PatchPicker:
// the picker reads, pairs, pre-chooses and bounds the choice; this dialog shows it.

#include <QDialog>

#include <array>
#include <cstdint>

#include "measure/PatchPicker.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace vellicor {

class ViewPrompts;

class CImportDlg : public QDialog {
    Q_OBJECT

  public:
    // `rowLimit`: the rows of the measuring dialog the chosen pairs fill.
    CImportDlg(int32_t mode, int32_t rowLimit, ViewPrompts* prompts, QWidget* parent);

    const PatchPicker& Picker() const { return picker_; }

  private:
    void Browse(size_t file);
    void Reload();
    void FillTable();
    void ItemChanged(QTableWidgetItem* item);
    void ShowChoice();

    PatchPicker picker_;
    ViewPrompts* prompts_;
    std::array<QLineEdit*, 3> paths_{};
    QLabel* summary_ = nullptr;
    QCheckBox* mixed_ = nullptr;
    QTableWidget* table_ = nullptr;
    QPushButton* ok_ = nullptr;
    bool filling_ = false;
};

}  // namespace vellicor
