#pragma once
// The low-pass pass over a corrected table, run by ApplyDeltas when smoothing is chosen.

#include "work/AdjustWork.h"

namespace vellicor {

// Smooths the current table in place with the filter of the adjustment mode: quick mode
// always, and accurate mode once a "Printer(Adjusted)" patch exists, use a weighted filter
// over every node; spot colour mode, once a "Printer(Adjusted)" spot exists, replaces only the
// nodes deltaGrid changed by the plain mean of their block. Every value read is the table as it
// was when the pass began.
void SmoothTable(AdjustWork* work);

// The same filters over the change a correction made rather than over the table: deltaGrid
// holds the change of every node in the table's stored units, clamped to what the table
// encodes, and the table its colours before the correction. The table becomes those colours
// plus the filtered change, so a node whose filtered change is zero keeps its value and, with
// Keep Paper White, the paper node keeps its own exactly. deltaGrid is left holding the change.
void SmoothCorrection(AdjustWork* work);

}  // namespace vellicor
