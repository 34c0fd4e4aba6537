#pragma once
// The warning the spot-colour correction raises for a spot whose change would
// flatten the gradation around it: the spot, its inks and its colour, and the
// question whether to decrease the adjustment ("Yes") or keep it ("No").

#include <QDialog>

#include <cstdint>
#include <memory>

#include "engine/StrongAdjustPrompt.h"

class QLineEdit;

namespace vellicor {

class ColourPatch;

class CStrongAdjustDlg : public QDialog {
    Q_OBJECT

  public:
    explicit CStrongAdjustDlg(QWidget* parent = nullptr);

    // Filled by the caller before each showing.
    int32_t cyan = 0;
    int32_t black = 0;
    int32_t magenta = 0;
    int32_t yellow = 0;
    int32_t spotNumber = 0;
    int32_t blue = 0;
    int32_t green = 0;
    int32_t red = 0;

    void SetQuestion(const StrongSpotQuestion& question);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // Writes the members into the fields and the patch.
    void ShowMembers();

    QLineEdit* cyanEdit_ = nullptr;
    QLineEdit* magentaEdit_ = nullptr;
    QLineEdit* yellowEdit_ = nullptr;
    QLineEdit* blackEdit_ = nullptr;
    QLineEdit* numberEdit_ = nullptr;
    QLineEdit* redEdit_ = nullptr;
    QLineEdit* greenEdit_ = nullptr;
    QLineEdit* blueEdit_ = nullptr;
    ColourPatch* patch_ = nullptr;
};

// Answers the correction's question with the warning dialog, shown over `owner`, which
// must outlive the prompt. One dialog serves every strong spot of a correction run.
class StrongAdjustDialogPrompt : public StrongAdjustPrompt {
  public:
    explicit StrongAdjustDialogPrompt(QWidget* owner);
    ~StrongAdjustDialogPrompt() override;
    StrongAdjustDialogPrompt(const StrongAdjustDialogPrompt&) = delete;
    StrongAdjustDialogPrompt& operator=(const StrongAdjustDialogPrompt&) = delete;

    bool AskReduceStrength(const StrongSpotQuestion& question) override;

  private:
    QWidget* owner_;
    std::unique_ptr<CStrongAdjustDlg> dialog_;
};

}  // namespace vellicor
