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

}  // namespace vellicor
