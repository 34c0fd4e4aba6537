#include "work/ChartFitWorkspace.h"

#include <algorithm>

namespace vellicor {

bool FitWideLanes() {
#if VELLICOR_FIT_WIDE_LANES
    static const bool wide = __builtin_cpu_supports("avx2") != 0;
    return wide;
#else
    return false;
#endif
}

void SizeChartFitWorkspace(ChartFitWorkspace* space, size_t patches, int32_t coarsePoints) {
    const size_t g = static_cast<size_t>(std::max(coarsePoints, 1));
    const size_t nodes = g * g * g * g;
    const size_t cellsPerAxis = std::max<size_t>(g - 1, 1);
    const size_t cells = cellsPerAxis * cellsPerAxis * cellsPerAxis * cellsPerAxis;
    // Sizes, not capacities: a record copied from this one (a worker's) gets room as large.
    const auto atLeast = [](auto* array, size_t size) {
        if (array->size() < size) {
            array->resize(size);
        }
    };
    atLeast(&space->patches, patches);
    atLeast(&space->stencils, patches);
    atLeast(&space->places, patches);
    atLeast(&space->weights, patches);
    atLeast(&space->residuals, patches);
    atLeast(&space->atPatches, patches);
    atLeast(&space->cornerStart, nodes + 1);
    atLeast(&space->cornerPatch, patches * CellCorners::kCount);
    atLeast(&space->cornerWeight, patches * CellCorners::kCount);
    atLeast(&space->cellOf, patches);
    atLeast(&space->cellStart, cells + 1);
    atLeast(&space->cellNext, cells);
    atLeast(&space->sortedPlaces, patches);
    atLeast(&space->pull, nodes);
    atLeast(&space->diagonal, nodes);
    atLeast(&space->r, nodes);
    atLeast(&space->z, nodes);
    atLeast(&space->p, nodes);
    atLeast(&space->q, nodes);
    atLeast(&space->bends, 4 * nodes);
    atLeast(&space->field.values, nodes);
}

}  // namespace vellicor
