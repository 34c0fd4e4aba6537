#pragma once
// The system's own words: captions, messages, questions and the names of the modes, as the
// window and the command line both show them. The messages the measuring sheets return live
// with the sheets (measure/SheetInteraction.h), below this folder where the sheets can reach
// them, and come in with this header, so a face needs only this one; the instrument's own
// message stays with the instrument.

#include <array>
#include <cstdint>

#include "measure/SheetInteraction.h"
#include "work/AdjustWork.h"
// The modes' names are in their rows.
#include "workflow/ModeTable.h"

namespace vellicor {

// The caption of every box the program shows, and of its windows.
inline constexpr char kProductTitle[] = "VARNO Vellicor";
inline constexpr char kProductVersion[] = "1.0.0";

inline constexpr char kSaveErrorMessage[] = "Error: Can not save Profile.";

// The warning a spot-colour correction raises when a spot's change is strong.
inline constexpr char kStrongAdjustCaption[] = "Warning !!";
inline constexpr char kStrongAdjustQuestion[] =
    "Gradation of original image will be lost since adjustment is very strong.Do you want to "
    "decrease the adjustment level ?";

// Which profile a second pass corrects, said where its measurements of the adjusted print are
// given: the measuring modes correct the original again, a chart corrects the first pass's
// output.
inline constexpr char kSecondPassOriginalNote[] =
    "Second pass: choose the original profile, not the first pass's output.";
inline constexpr char kSecondPassOutputNote[] =
    "Second pass: choose the profile the first pass wrote, not the original.";

// The import dialogs' choice for files measured under different conditions (M0, M1, M2 ...),
// as the command line's --mixed-conditions.
inline constexpr char kMixedConditionsChoice[] =
    "Use these files together, although they were measured under different conditions";

}  // namespace vellicor
