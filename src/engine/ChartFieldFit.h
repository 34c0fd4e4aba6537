#pragma once
// Fitting the chart correction: from the patches, one smooth field of L*, a* and b* changes
// over a coarse grid laid on the table's input space (ChartFieldFit.cpp tells how).

#include <array>
#include <cstdint>
#include <vector>

#include "engine/LutGrid.h"
#include "work/AdjustWork.h"
#include "work/ChartFitParameters.h"
#include "work/ChartFitWorkspace.h"

namespace vellicor {

// Sizes work->chartWorkspace for the record's chart and for the coarse grid of the largest table
// it holds, with its chartFit: fitting any of its tables then allocates nothing. Allocates; a
// record with chartFit parameters that ChartFitParametersFault refuses is left as it is.
void SizeChartFit(AdjustWork* work);

// Fits the field of `slot` (n grid points per axis) to work.chartPatches with `parameters`,
// which ChartFitParametersFault accepts, into space->field, working in `space` (which grows if
// it was not sized for this chart). False when no patch is usable.
bool FitChartField(const AdjustWork& work, const LutSlot& slot, int32_t n,
                   const ChartFitParameters& parameters, ChartFitWorkspace* space);

// An ink percentage through the table's input curve, as a grid coordinate 0..n-1. Unlike the
// integer placing of spots, fractions of a percent are kept: charts have them.
double ChartGridCoordinate(const LutSlot& slot, int32_t n, size_t input, double percent);
// A patch whose CMYK and both colours are finite numbers.
bool ChartPatchUsable(const ChartPatch& patch);

}  // namespace vellicor
