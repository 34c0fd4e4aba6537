#pragma once
// The sheets' file dialogs answered through the window's prompts.

#include <QStringList>

#include "measure/SheetInteraction.h"

class QWidget;

namespace vellicor {

class ViewPrompts;

// "description|pattern|...||" as the prompts show filters: "description (pattern)".
QStringList PromptFilters(const std::string& filter);

class PromptFileDialogs final : public FileDialogs {
  public:
    PromptFileDialogs(ViewPrompts* prompts, QWidget* owner) : prompts_(prompts), owner_(owner) {}
    std::optional<std::string> ChoosePath(const FileDialogRequest& request) override;
    bool ConfirmReplace(const std::vector<std::string>& paths) override;
    // The files named for saving were written (the sheet's action carries no write error).
    void SavesSucceeded();

  private:
    ViewPrompts* prompts_;
    QWidget* owner_;
    QStringList saved_;
};

}  // namespace vellicor
