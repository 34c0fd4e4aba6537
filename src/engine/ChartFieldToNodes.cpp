#include "engine/ChartFieldToNodes.h"

#include <cmath>

#include "work/TableEvaluator.h"

namespace vellicor {
namespace {

int32_t ToFine(double nodeUnits) {
    const double bound = static_cast<double>(kNodeValueMax) * kFineDeltaScale;
    // Plain rounding to the nearest step: the fit's value has no decimal digit to honour.
    return static_cast<int32_t>(
        std::lround(std::clamp(nodeUnits * kFineDeltaScale, -bound, bound)));
}

}  // namespace

void BringFieldToNodes(AdjustWork* work, const ChartField& coarse) {
    const LutTableView table = CurrentTable(static_cast<const AdjustWork*>(work));
    const int32_t n = table.GridPoints();
    const int32_t g = coarse.points;
    const double toCoarse = coarse.toCoarse;
    const std::array<std::vector<double>, kNodeChannels>& field = coarse.values;
    // Every node of the table from the coarse field. The weights of the C, M and Y corners are
    // shared by a row of K nodes.
    std::array<AxisPlace, kEngineMaxGridPoints> at{};
    for (int32_t i = 0; i < n; ++i) {
        at[static_cast<size_t>(i)] = PlaceOnAxis(i * toCoarse, g);
    }
    const int32_t upper = g > 1 ? 1 : 0;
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
                for (node.k = 0; node.k < n; ++node.k, ++node.index) {
                    const AxisPlace k = at[static_cast<size_t>(node.k)];
                    const size_t kLow = static_cast<size_t>(k.cell);
                    const size_t kHigh = static_cast<size_t>(k.cell + upper);
                    std::array<double, kNodeChannels> value{};
                    for (size_t corner = 0; corner < 8; ++corner) {
                        const double low = weight[corner] * (1.0 - k.fraction);
                        const double high = weight[corner] * k.fraction;
                        for (size_t ch = 0; ch < kNodeChannels; ++ch) {
                            value[ch] += low * field[ch][base[corner] + kLow] +
                                         high * field[ch][base[corner] + kHigh];
                        }
                    }
                    NodeDelta& delta = DeltaAt(work, node);
                    delta.dL = ToFine(value[0]);
                    delta.da = ToFine(value[1]);
                    delta.db = ToFine(value[2]);
                }
            }
        }
    }
}

}  // namespace vellicor
