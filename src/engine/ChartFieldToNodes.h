#pragma once
// Bringing the chart correction's fitted field to the nodes of the table it corrects.

#include <cstdint>

#include "engine/ChartFieldFit.h"
#include "work/AdjustWork.h"

namespace vellicor {

// Sets deltaGrid over the current table (which has nodes) from the field, interpolated
// multilinearly to every node, in steps of 1 / kFineDeltaScale node unit.
void BringFieldToNodes(AdjustWork* work, const ChartField& field);

}  // namespace vellicor
