#pragma once
// The parameters of the chart correction's fit (engine/ChartFieldFit.cpp tells what each does),
// as data: their defaults are the correction's own; a benchmark or an experiment may set others,
// checked before they are used.

#include <cstdint>
#include <string>
#include <string_view>

namespace vellicor {

struct ChartFitParameters {
    // Coarse grid points per axis (a table with fewer gets its own count).
    int32_t coarsePoints = 7;
    // Weights of the fit, per unit of data density (patches per coarse node), so that a larger
    // chart is trusted as much as a small one where both have the same patches per cell.
    double smoothness = 0.1;
    double smoothnessWhenSmoothing = 1.0;  // the Smoothing preference: a stiffer field
    double pullNearData = 0.002;
    double pullAwayFromData = 100.0;
    // Distances, in coarse cells, from a coarse node to the nearest patch: within nearReach the
    // node is free to follow the data (and the smoothness carries the field that far), beyond
    // farReach it is held at zero, and the pull grows in between.
    double nearReach = 2.0;
    double farReach = 3.0;
    // Response weighting: a departure below settledDeparture (CIE76) is the measuring's own
    // scatter; a printer that took fullResponse of it counts fully; none counts less than
    // leastWeight.
    double settledDeparture = 1.0;
    double fullResponse = 0.8;
    double leastWeight = 0.0;
    // The guard of the largest error: a patch the field would leave above the largest error
    // the chart had counts guardWeight times more, for at most guardRounds fits again.
    double guardWeight = 4.0;
    int32_t guardRounds = 3;
    // The solver: at most maxIterations steps, stopping at this relative residual.
    int32_t maxIterations = 1000;
    double tolerance = 1e-7;
};

// Why the parameters cannot be used (the first fault, naming the parameter), or empty: every
// value finite; coarsePoints 2..33; weights, pulls and the guard's rounds not negative and
// smoothness above zero; 0 <= nearReach < farReach; fullResponse in (0, 1], leastWeight in
// [0, 1]; guardWeight at least 1; maxIterations at least 1; tolerance in (0, 1).
std::string ChartFitParametersFault(const ChartFitParameters& parameters);

// Sets parameters from "name=value" pairs separated by commas ("smoothness=0.2,farReach=4"),
// names as the struct's members; the rest keep their values. False, with a reason, for an
// unknown name, a value that is not a number (an integer where the member is one), or a result
// ChartFitParametersFault refuses.
bool ParseChartFitParameters(std::string_view text, ChartFitParameters* parameters,
                             std::string* reason);

}  // namespace vellicor
