#pragma once
// Answers a mode's dialog in place of the user: the window is made with this script's maker,
// and each mode's button runs the script's answer for it, or the mode's own dialog while the
// script has none.

#include <QWidget>

#include <cstdint>
#include <map>
#include <utility>

#include "gui/ModeDialogs.h"

namespace vellicor::guitest {

class ModeDialogScript {
  public:
    // What the window is made with (CVellicorApp). The script must outlive the window.
    ModeDialogMaker Maker() {
        return [this](const ModeDialogRow& row, AdjustSession* session, ViewPrompts* prompts) {
            const ModeDialog own = RowDialog(row, session, prompts);
            const int32_t mode = row.mode;
            return [this, mode, own](QWidget* owner) {
                const auto answer = answers_.find(mode);
                if (answer == answers_.end()) {
                    return own && own(owner);
                }
                return answer->second && answer->second(owner);
            };
        };
    }

    // From now on `mode`'s button runs `dialog`; an empty one leaves the mode without a dialog.
    void Answer(int32_t mode, ModeDialog dialog) { answers_[mode] = std::move(dialog); }
    // The mode's own dialog again.
    void Forget(int32_t mode) { answers_.erase(mode); }

  private:
    std::map<int32_t, ModeDialog> answers_;
};

}  // namespace vellicor::guitest
