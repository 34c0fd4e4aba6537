#pragma once
// The chart fit's working memory (engine/ChartFieldFit.cpp tells the fit): arrays per patch of
// the chart and per node of the coarse grid. Sized before a correction starts, so that fitting a
// table and bringing its field to the nodes allocate nothing; a record's copy (a worker's) is a
// workspace of its own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "work/TableEvaluator.h"

namespace vellicor {

// L, a and b of a node or a patch, and a fourth lane that stays zero, so that the three fill two
// SIMD registers and the loops over them vectorise.
using FitChannels = std::array<double, 4>;

// A FitChannels as one vector value (copied in and out with memcpy: no function takes or returns
// one, whose registers would differ between the portable and the wide code), for the loops that
// carry a node's four lanes at once: the compiler gives them one 256-bit register where the
// machine has one (FitWideLanes), two 128-bit ones otherwise. Each lane's arithmetic is the
// scalar arithmetic, IEEE operation for operation, so either way gives the same bits.
using FitLanes = double __attribute__((vector_size(sizeof(FitChannels))));

// Whether this machine runs 256-bit vector code (x86-64 with AVX2): a loop compiled for it is
// then chosen over the portable one. False elsewhere.
bool FitWideLanes();

#if defined(__GNUC__) && defined(__x86_64__)
#define VELLICOR_FIT_WIDE_LANES 1
// Compiles a function for 256-bit registers; the call is chosen by FitWideLanes().
#define VELLICOR_FIT_WIDE [[gnu::target("avx2")]]
#else
#define VELLICOR_FIT_WIDE_LANES 0
#define VELLICOR_FIT_WIDE
#endif

// The fitted field: `points` coarse points per axis, each coarse node's change of L, a and b
// (L in L bytes, a and b in node units, and the zero lane) in grid order; a table grid coordinate
// times `toCoarse` is a coarse one.
struct ChartField {
    int32_t points = 0;
    double toCoarse = 0;
    std::vector<FitChannels> values;
};

struct ChartFitWorkspace {
    // One per usable patch, in the chart's order.
    std::vector<size_t> patches;  // the patch's index in the record's chart
    std::vector<CellCorners> stencils;
    std::vector<std::array<double, 4>> places;  // on the coarse grid
    std::vector<double> weights;
    std::vector<FitChannels> residuals;
    std::vector<FitChannels> atPatches;  // the field at each patch, while solving
    // The patches' corners by coarse node: node j's are cornerPatch and cornerWeight from
    // cornerStart[j] to cornerStart[j + 1], in the order of the patches and their corners.
    std::vector<size_t> cornerStart;
    std::vector<uint32_t> cornerPatch;
    std::vector<double> cornerWeight;
    // The patches sorted into the coarse cells that hold them.
    std::vector<size_t> cellOf;
    std::vector<size_t> cellStart;  // one per coarse cell, and the end
    std::vector<size_t> cellNext;
    std::vector<std::array<double, 4>> sortedPlaces;
    // One per coarse node: the normal equations and the solver's vectors, L, a and b side by side.
    std::vector<double> pull;
    std::vector<double> diagonal;
    std::vector<FitChannels> r;
    std::vector<FitChannels> z;
    std::vector<FitChannels> p;
    std::vector<FitChannels> q;
    std::vector<FitChannels> bends;  // second differences, along each of the 4 axes
    ChartField field;
};

// Gives every array of `space` room for `patches` patches on a grid of `coarsePoints` per axis:
// a fit of no more then allocates nothing. Allocates.
void SizeChartFitWorkspace(ChartFitWorkspace* space, size_t patches, int32_t coarsePoints);

}  // namespace vellicor
