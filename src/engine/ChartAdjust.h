#pragma once
// The chart correction: from hundreds of patches measured on the target and on the printer,
// one smooth correction of every node of a table, fading to nothing where the chart has no
// patches. How it is fitted is told at the top of ChartFieldFit.cpp; its parameters are
// the record's chartFit (work/ChartFitParameters.h).

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/Statistics.h"
#include "base/Status.h"
#include "work/AdjustWork.h"
#include "work/SourceTable.h"

namespace vellicor {

// Fills deltaGrid for the current table from work->chartPatches, in steps of 1 /
// kFineDeltaScale node unit (DeltaUnit::kFine for ApplyDeltas); smoothing makes the fit
// stiffer. Returns 0, or 10 with deltaGrid cleared when no patch is usable. Works in
// work->chartWorkspace: allocates nothing once SizeChartFit (engine/ChartFieldFit.h) sized it.
int32_t ChartAdjust(AdjustWork* work);

// CIEDE2000 over the usable patches: target against printer, as measured.
Statistics MeasuredChartDeltaE(std::span<const ChartPatch> patches);
// Target against what the printer is expected to show once the table `after` replaces
// `before`: the printer's colour moved by the tables' change at each patch's CMYK. Both
// tables must have the same grid; a table the engine cannot hold gives no patches.
Statistics PredictedChartDeltaE(std::span<const ChartPatch> patches, const LutSlot& before,
                                const LutSlot& after);
// The same with the table as the source profile holds it for `before`.
Statistics PredictedChartDeltaE(std::span<const ChartPatch> patches, const SourceTable& before,
                                const LutSlot& after);
// The same with the table as written read where the working profile holds it, placed through
// the input curves of `slot` (the table's, which the correction leaves as they were).
Statistics PredictedChartDeltaE(std::span<const ChartPatch> patches, const SourceTable& before,
                                const SourceTable& written, const LutSlot& slot);
// Its values patch by patch, in the patches' order, -1 for a patch not usable; none when the
// tables differ in their grid.
std::vector<double> PredictedChartDifferences(std::span<const ChartPatch> patches,
                                              const SourceTable& before, const SourceTable& written,
                                              const LutSlot& slot);

// The table's colour at a CMYK in percent, multilinear between nodes, as L*, a*, b*.
std::array<double, 3> TableLabAt(const LutSlot& slot, const std::array<double, 4>& cmyk);

}  // namespace vellicor
