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

// The same filters over the change a correction made rather than over the table: deltaGrid
// holds the change of every node in the table's stored units, clamped to what the table
// encodes, and the table its colours before the correction. The table becomes those colours
// plus the filtered change, so a node whose filtered change is zero keeps its value and, with
// `keepPaperNode`, the paper node keeps its own exactly. deltaGrid is left holding the change.
void SmoothCorrection(AdjustWork* work, SmoothingFilter filter, bool keepPaperNode);

}  // namespace vellicor
