#pragma once
// The accurate-mode correction: from up to three measured patches, one lightness curve and
// one a*/b* shift for the whole table; with the "Printer(Adjusted)" column in use, the same
// correction scaled by how much of the wanted change the first adjustment achieved.

#include <cstdint>

#include "base/Status.h"
#include "work/AdjustWork.h"
#include "work/SheetState.h"

namespace vellicor {

// Derives the parameter block from the patches the sheet marks as measured and fills
// deltaGrid for the current table (Keep Lightness is ApplyDeltas's). Returns 0, or 10 with
// deltaGrid cleared when no patch takes part or a parameter is out of range (a lightness
// exponent of zero or below among them).
int32_t AccurateAdjust(AdjustWork* work, const AccurateSheetState& sheet);
// Clears deltaGrid, checks the parameter block, converts its bands to the node scale and
// sweeps the table. Returns 0, or 10 with deltaGrid cleared.
int32_t ApplyAccurateParameters(AdjustWork* work);
// The parameter block as a measuring session starts it: no a*/b* shift, both bands over the
// whole lightness range.
void ResetAccurateParameters(AdjustWork* work);

}  // namespace vellicor
