#include "engine/ChartFieldToNodes.h"

#include <algorithm>
#include <cmath>

#include "work/TableEvaluator.h"

namespace vellicor {
namespace {

int32_t ToFine(double nodeUnits) {
    const double bound = static_cast<double>(kNodeValueMax) * kFineDeltaScale;
    // Plain rounding to the nearest step, halves away from zero: the fit's value has no decimal
    // digit to honour. Done here rather than by the library's call, which costs more than the
    // rest of a node's work; x - trunc(x) is exact, so the result is the library's.
    const double x = std::clamp(nodeUnits * kFineDeltaScale, -bound, bound);
    if (!(x == x)) {
        return static_cast<int32_t>(std::lround(x));
    }
    int32_t whole = static_cast<int32_t>(x);
    const double rest = x - static_cast<double>(whole);
    if (rest >= 0.5) {
        ++whole;
    } else if (rest <= -0.5) {
        --whole;
    }
    return whole;
}

}  // namespace

void BringFieldToNodes(AdjustWork* work, const ChartField& coarse) {
    const LutTableView table = CurrentTable(static_cast<const AdjustWork*>(work));
    const int32_t n = table.GridPoints();
    const int32_t g = coarse.points;
    const double toCoarse = coarse.toCoarse;
    const std::vector<FitChannels>& field = coarse.values;
    // Every node of the table from the coarse field. The weights of the C, M and Y corners are
    // shared by a row of K nodes; the K places by every row.
    std::array<AxisPlace, kEngineMaxGridPoints> at{};
    for (int32_t i = 0; i < n; ++i) {
        at[static_cast<size_t>(i)] = PlaceOnAxis(i * toCoarse, g);
    }
    const int32_t upper = g > 1 ? 1 : 0;
    struct KPlace {
        size_t low = 0;
        size_t high = 0;
        double lowShare = 0;
        double highShare = 0;
    };
    std::array<KPlace, kEngineMaxGridPoints> kAt{};
    for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
        kAt[i] = KPlace{static_cast<size_t>(at[i].cell), static_cast<size_t>(at[i].cell + upper),
                        1.0 - at[i].fraction, at[i].fraction};
    }
    GridNode node;
    for (node.c = 0; node.c < n; ++node.c) {
        for (node.m = 0; node.m < n; ++node.m) {
            for (node.y = 0; node.y < n; ++node.y) {
                // The eight C, M, Y corners: their coarse index (before K) and weight.
                std::array<size_t, 8> base{};
                std::array<double, 8> weight{};
                const std::array<AxisPlace, 3> cmy = {at[static_cast<size_t>(node.c)],
                                                      at[static_cast<size_t>(node.m)],
                                                      at[static_cast<size_t>(node.y)]};
                for (size_t corner = 0; corner < 8; ++corner) {
                    size_t index = 0;
                    double w = 1.0;
                    for (size_t axis = 0; axis < 3; ++axis) {
                        const bool high = ((corner >> (2 - axis)) & 1) != 0;
                        index = index * static_cast<size_t>(g) +
                                static_cast<size_t>(cmy[axis].cell + (high ? upper : 0));
                        w *= high ? cmy[axis].fraction : 1.0 - cmy[axis].fraction;
                    }
                    base[corner] = index * static_cast<size_t>(g);
                    weight[corner] = w;
                }
                NodeDelta* row = &work->deltaGrid.At(node.c, node.m, node.y, 0);
                for (size_t k = 0; k < static_cast<size_t>(n); ++k) {
                    const KPlace& place = kAt[k];
                    // The zero lane is summed with the channels: the sums vectorise.
                    FitChannels value{};
                    for (size_t corner = 0; corner < 8; ++corner) {
                        const double low = weight[corner] * place.lowShare;
                        const double high = weight[corner] * place.highShare;
                        const FitChannels& below = field[base[corner] + place.low];
                        const FitChannels& above = field[base[corner] + place.high];
                        for (size_t ch = 0; ch < value.size(); ++ch) {
                            value[ch] += low * below[ch] + high * above[ch];
                        }
                    }
                    NodeDelta& delta = row[k];
                    delta.dL = ToFine(value[0]);
                    delta.da = ToFine(value[1]);
                    delta.db = ToFine(value[2]);
                }
            }
        }
    }
}

}  // namespace vellicor
