#pragma once
// The spot-colour correction: each spot's colour difference is spread over the table nodes
// whose colour lies within a colour distance of 12 of the colour the table gives for the
// spot's CMYK, falling linearly to nothing at that distance. Where spots overlap, each node
// keeps, per component, the largest change any spot asks of it.

#include <cstdint>

#include "base/Status.h"
#include "engine/StrongAdjustPrompt.h"
#include "work/AdjustWork.h"
#include "work/SheetState.h"

namespace vellicor {

// Fills deltaGrid for the current table from spots 0 .. spotCount - 1 (already compacted to
// the front). With the sheet's "Printer(Adjusted)" column in use this is the second pass:
// gains are computed and, while table 0 is corrected, every strong spot is put to `prompt`
// (null answers "No"); the answers serve the other tables too. Keep Lightness is
// ApplyDeltas's. Returns 0.
int32_t SpotAdjust(AdjustWork* work, const SpotSheetState& sheet, StrongAdjustPrompt* prompt);
// First pass: spreads each spot's Target - Printer difference. Returns 0.
int32_t SpreadSpotCorrections(AdjustWork* work);
// Second-pass gains of every spot: wanted / achieved change per component, never negative,
// L at most 2, a and b at most 5.1 with their ratio kept. Returns 0.
int32_t ComputeSpotGains(AdjustWork* work);
// 27 when the spot's gain-scaled change exceeds 5 in L* or 7 in a*b* distance, else 0.
int32_t CheckSpotStrength(const AdjustWork* work, int32_t spotIndex);
// Second pass: spreads each spot's difference times its gains, capped at 5 L* and 7 a*b* for
// the spots whose reduceStrength is 1. Returns 0.
int32_t SpreadSpotCorrectionsWithGains(AdjustWork* work);

}  // namespace vellicor
