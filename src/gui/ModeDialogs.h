#pragma once
// The window's own table of the modes: each mode's button on the main form and the dialog it
// opens. What a mode is beyond its dialog is its row in workflow/ModeTable.h.

#include <QWidget>

#include <cstdint>
#include <functional>
#include <span>

#include "workflow/AdjustSession.h"

namespace vellicor {

class ViewPrompts;

// Runs a mode's dialog modally over `owner`; true when it ended with OK.
using ModeDialog = std::function<bool(QWidget* owner)>;

struct ModeDialogRow {
    int32_t mode = 0;
    int buttonId = 0;                  // the button's resource number
    const char* buttonText = nullptr;  // its face; null: the mode's name
    // The mode's dialog over the session: true when it ended with OK.
    bool (*run)(AdjustSession* session, ViewPrompts* prompts, QWidget* owner) = nullptr;
};

// Every mode's row, in the order of the buttons from left to right.
std::span<const ModeDialogRow> ModeDialogRows();

// Makes what a mode's button runs in a window over `session`. A mode whose dialog is empty
// cannot be set up: pressing its button is as good as cancelling its dialog.
using ModeDialogMaker = std::function<ModeDialog(const ModeDialogRow& row, AdjustSession* session,
                                                 ViewPrompts* prompts)>;

// The row's own dialog: what the window runs unless it is given another maker.
ModeDialog RowDialog(const ModeDialogRow& row, AdjustSession* session, ViewPrompts* prompts);

}  // namespace vellicor
