#pragma once
// The figures every summary of differences gives: how many, their mean, their 95th percentile
// and their largest. One definition of the percentile, so that a chart, a proof, a table and a
// profile's round trip state the same thing by the same word.

#include <cstdint>
#include <span>

namespace vellicor {

struct Statistics {
    int64_t count = 0;
    double mean = 0;
    // Nearest rank: the ceil(0.95 n)-th smallest value, the smallest value that at least 95 %
    // of the set do not exceed. It is always one of the values, never an interpolation.
    double p95 = 0;
    double max = 0;
};

// The statistics of `values` together with `zeros` more values of 0, in any order: a set that
// is mostly zeros (the unchanged nodes of a table) need not be held. With zeros, the values
// are differences, none below 0. The mean sums the values
// in the order given. Reorders `values` partly to find the percentile and allocates nothing.
// An empty set gives all zeros.
Statistics StatisticsOf(std::span<double> values, int64_t zeros = 0);
// Held as float where a set is as large as a table.
Statistics StatisticsOf(std::span<float> values, int64_t zeros = 0);

}  // namespace vellicor
