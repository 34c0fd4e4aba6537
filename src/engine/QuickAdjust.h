#pragma once
// The quick-mode correction: one a*/b* step toward a hue and one lightness curve, each
// limited to a band of node lightness, from the quick-mode fields of the record.

#include <cstdint>

#include "base/Status.h"
#include "work/AdjustWork.h"

namespace vellicor {

// Fills deltaGrid for the current table. Returns 0, or 10 when a shift component or a band
// end is out of range or the lightness exponent is not a positive number (deltaGrid cleared).
int32_t QuickAdjust(AdjustWork* work);
// The quick mode's correction as the form runs it for each table; Keep Lightness is applied
// by ApplyDeltas, as for every mode.
int32_t RunQuickAdjustment(AdjustWork* work);

}  // namespace vellicor
