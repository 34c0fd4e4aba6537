#pragma once
// Fitting the chart correction: from the patches, one smooth field of L*, a* and b* changes
// over a coarse grid laid on the table's input space (ChartFieldFit.cpp tells how).

#include <array>
#include <cstdint>
#include <vector>

#include "engine/LutGrid.h"
#include "work/AdjustWork.h"
#include "work/ChartFitParameters.h"

namespace vellicor {

// The fitted field: `points` coarse points per axis, each coarse node's change (L in L bytes,
// a and b in node units) in grid order; a table grid coordinate times `toCoarse` is a coarse one.
struct ChartField {
    int32_t points = 0;
    double toCoarse = 0;
    std::array<std::vector<double>, kNodeChannels> values;
};

// Fits the field of `slot` (n grid points per axis) to work.chartPatches with `parameters`,
// which ChartFitParametersFault accepts. False when no patch is usable.
bool FitChartField(const AdjustWork& work, const LutSlot& slot, int32_t n,
                   const ChartFitParameters& parameters, ChartField* field);

// An ink percentage through the table's input curve, as a grid coordinate 0..n-1. Unlike the
// integer placing of spots, fractions of a percent are kept: charts have them.
double ChartGridCoordinate(const LutSlot& slot, int32_t n, size_t input, double percent);
// A patch whose CMYK and both colours are finite numbers.
bool ChartPatchUsable(const ChartPatch& patch);

}  // namespace vellicor
