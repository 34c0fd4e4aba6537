#include "base/Statistics.h"

#include <algorithm>
#include <cmath>

namespace vellicor {
namespace {

template <typename Value>
Statistics Of(std::span<Value> values, int64_t zeros) {
    Statistics s;
    zeros = std::max<int64_t>(zeros, 0);
    s.count = static_cast<int64_t>(values.size()) + zeros;
    if (s.count == 0) {
        return s;
    }
    s.max = zeros > 0 || values.empty() ? 0.0 : static_cast<double>(values.front());
    double sum = 0;
    for (const Value v : values) {
        sum += v;
        s.max = std::max(s.max, static_cast<double>(v));
    }
    s.mean = sum / static_cast<double>(s.count);
    const auto rank = static_cast<int64_t>(std::ceil(0.95 * static_cast<double>(s.count)));
    // The zeros come first in order; a rank among them is 0.
    const int64_t index = std::clamp<int64_t>(rank, 1, s.count) - 1;
    const int64_t among = index - zeros;
    if (among >= 0) {
        const auto at = values.begin() + among;
        std::nth_element(values.begin(), at, values.end());
        s.p95 = static_cast<double>(*at);
    }
    return s;
}

}  // namespace

Statistics StatisticsOf(std::span<double> values, int64_t zeros) {
    return Of(values, zeros);
}

Statistics StatisticsOf(std::span<float> values, int64_t zeros) {
    return Of(values, zeros);
}

}  // namespace vellicor
