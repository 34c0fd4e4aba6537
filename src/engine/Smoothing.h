#pragma once
// The low-pass pass over a corrected table, run by ApplyDeltas when smoothing is chosen.

#include "work/AdjustWork.h"

namespace vellicor {

// The filters of the smoothing pass. Which one a correction is smoothed with is a fact of its
// mode, which its caller passes in: the weighted filter averages every node with its block, the
// plain mean replaces only the nodes deltaGrid changed by the mean of their block.
enum class SmoothingFilter { kNone, kWeighted, kPlainMean };

// Smooths the current table in place with `filter`. Every value read is the table as it was
// when the pass began.
void SmoothTable(AdjustWork* work, SmoothingFilter filter);

// The unit of a correction's deltas (engine/LutGrid.h).
enum class DeltaUnit;

// The same filters over the change a correction made rather than over the table: deltaGrid
// holds the correction's deltas in `unit`, and the table its colours before the correction.
// Each plane's deltas become the change its nodes can take, in the table's stored units
// (TakeChanges), just before the filters first read them. The table becomes its colours plus
// the filtered change, so a node whose filtered change is zero keeps its value and, with
// `keepPaperNode`, the paper node keeps its own exactly. deltaGrid is left holding the change.
// Returns how many nodes' deltas asked for more than the table encodes.
int32_t SmoothCorrection(AdjustWork* work, SmoothingFilter filter, bool keepPaperNode,
                         DeltaUnit unit);

}  // namespace vellicor
