#pragma once
// The chart correction: from hundreds of patches measured on the target and on the printer,
// one smooth correction of every node of a table, fading to nothing where the chart has no
// patches. How it is fitted is told at the top of ChartFieldFit.cpp; its parameters are
// the record's chartFit (work/ChartFitParameters.h).

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/CorrectionStatus.h"
#include "work/AdjustWork.h"

namespace vellicor {

// Fills deltaGrid for the current table from work->chartPatches, in steps of 1 /
// kFineDeltaScale node unit (ApplyDeltas knows this of chart mode); Keep Lightness clears
// the lightness changes, smoothing makes the fit stiffer. Counts in chartClampedNodes the
// nodes whose change reaches past what the table encodes. Returns 0, or 10 with deltaGrid
// cleared when no patch is usable. Allocates the fit's working arrays once per call, nothing
// per node.
int32_t ChartAdjust(AdjustWork* work);

// CIEDE2000 over a set of patches.
struct ChartStatistics {
    int32_t patches = 0;
    double mean = 0;
    double p95 = 0;  // the 95th percentile, nearest rank
    double max = 0;
};

// The statistics of any set of CIEDE2000 differences, in any order.
ChartStatistics ChartStatisticsOf(std::vector<double> values);

// Target against printer, as measured.
ChartStatistics MeasuredChartDeltaE(std::span<const ChartPatch> patches);
// Target against what the printer is expected to show once the table `after` replaces
// `before`: the printer's colour moved by the tables' change at each patch's CMYK. Both
// tables must have the same grid; a table the engine cannot hold gives no patches.
ChartStatistics PredictedChartDeltaE(std::span<const ChartPatch> patches, const LutSlot& before,
                                     const LutSlot& after);

// The table's colour at a CMYK in percent, multilinear between nodes, as L*, a*, b*.
std::array<double, 3> TableLabAt(const LutSlot& slot, const std::array<double, 4>& cmyk);

}  // namespace vellicor
