#include "engine/ChartFieldToNodes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
    // Without branches: which way a value rounds is as hard to foresee as the value.
    const int32_t whole = static_cast<int32_t>(x);
    const double rest = x - static_cast<double>(whole);
    return whole + static_cast<int32_t>(rest >= 0.5) - static_cast<int32_t>(rest <= -0.5);
}

// Where a table grid point falls on the coarse K axis: its two coarse points and their shares.
struct KPlace {
    size_t low = 0;
    size_t high = 0;
    double lowShare = 0;
    double highShare = 0;
};

// The field at every node of an n-point table, whose points fall on the coarse axes at `at` (C,
// M, Y) and `kAt` (K). Inlined into a portable caller and into one compiled for wide registers.
[[gnu::always_inline]] inline void FillNodes(AdjustWork* work, const ChartField& coarse, int32_t n,
                                             const std::array<AxisPlace, kEngineMaxGridPoints>& at,
                                             const std::array<KPlace, kEngineMaxGridPoints>& kAt) {
    const int32_t g = coarse.points;
    const int32_t upper = g > 1 ? 1 : 0;
    const std::vector<FitChannels>& field = coarse.values;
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
                    // The zero lane is summed with the channels: one vector sum.
                    FitLanes value{};
                    for (size_t corner = 0; corner < 8; ++corner) {
                        const double low = weight[corner] * place.lowShare;
                        const double high = weight[corner] * place.highShare;
                        FitLanes below;
                        FitLanes above;
                        std::memcpy(&below, field[base[corner] + place.low].data(), sizeof below);
                        std::memcpy(&above, field[base[corner] + place.high].data(), sizeof above);
                        value += low * below + high * above;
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

void FillNodesPortable(AdjustWork* work, const ChartField& coarse, int32_t n,
                       const std::array<AxisPlace, kEngineMaxGridPoints>& at,
                       const std::array<KPlace, kEngineMaxGridPoints>& kAt) {
    FillNodes(work, coarse, n, at, kAt);
}

VELLICOR_FIT_WIDE void FillNodesWide(AdjustWork* work, const ChartField& coarse, int32_t n,
                                     const std::array<AxisPlace, kEngineMaxGridPoints>& at,
                                     const std::array<KPlace, kEngineMaxGridPoints>& kAt) {
    FillNodes(work, coarse, n, at, kAt);
}

}  // namespace

void BringFieldToNodes(AdjustWork* work, const ChartField& coarse) {
    const LutTableView table = CurrentTable(static_cast<const AdjustWork*>(work));
    const int32_t n = table.GridPoints();
    const int32_t g = coarse.points;
    const double toCoarse = coarse.toCoarse;
    // Every node of the table from the coarse field. The weights of the C, M and Y corners are
    // shared by a row of K nodes; the K places by every row.
    std::array<AxisPlace, kEngineMaxGridPoints> at{};
    for (int32_t i = 0; i < n; ++i) {
        at[static_cast<size_t>(i)] = PlaceOnAxis(i * toCoarse, g);
    }
    const int32_t upper = g > 1 ? 1 : 0;
    std::array<KPlace, kEngineMaxGridPoints> kAt{};
    for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
        kAt[i] = KPlace{static_cast<size_t>(at[i].cell), static_cast<size_t>(at[i].cell + upper),
                        1.0 - at[i].fraction, at[i].fraction};
    }
    if (FitWideLanes()) {
        FillNodesWide(work, coarse, n, at, kAt);
    } else {
        FillNodesPortable(work, coarse, n, at, kAt);
    }
}

}  // namespace vellicor
