// Bringing the chart field to the nodes runs on vector registers and rounds without the
// library: its deltas must be, bit for bit, the scalar sums over the corners rounded by lround.

#include "engine/ChartFieldToNodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "EngineTestSupport.h"
#include "engine/LutGrid.h"

namespace vellicor {
namespace {

// The delta of node (c, m, y, k) the plain way: each corner's weight in axis order, the corners'
// terms summed one channel at a time, rounded half away from zero.
std::array<int32_t, 3> ScalarDelta(const ChartField& field, const std::array<int32_t, 4>& node) {
    const int32_t g = field.points;
    const int32_t upper = g > 1 ? 1 : 0;
    std::array<AxisPlace, 4> at{};
    for (size_t axis = 0; axis < 4; ++axis) {
        at[axis] = PlaceOnAxis(node[axis] * field.toCoarse, g);
    }
    std::array<double, 3> value{};
    for (size_t corner = 0; corner < 8; ++corner) {
        size_t index = 0;
        double w = 1.0;
        for (size_t axis = 0; axis < 3; ++axis) {
            const bool high = ((corner >> (2 - axis)) & 1) != 0;
            index = index * static_cast<size_t>(g) +
                    static_cast<size_t>(at[axis].cell + (high ? upper : 0));
            w *= high ? at[axis].fraction : 1.0 - at[axis].fraction;
        }
        const size_t base = index * static_cast<size_t>(g);
        const double low = w * (1.0 - at[3].fraction);
        const double high = w * at[3].fraction;
        for (size_t ch = 0; ch < 3; ++ch) {
            value[ch] += low * field.values[base + static_cast<size_t>(at[3].cell)][ch] +
                         high * field.values[base + static_cast<size_t>(at[3].cell + upper)][ch];
        }
    }
    std::array<int32_t, 3> fine{};
    const double bound = static_cast<double>(kNodeValueMax) * kFineDeltaScale;
    for (size_t ch = 0; ch < 3; ++ch) {
        fine[ch] = static_cast<int32_t>(
            std::lround(std::clamp(value[ch] * kFineDeltaScale, -bound, bound)));
    }
    return fine;
}

TEST(ChartFieldToNodes, TheScalarSumsRoundedHalfAwayFromZero) {
    struct Case {
        int32_t tablePoints;
        int32_t coarsePoints;
    };
    for (const Case c : {Case{11, 7}, Case{9, 7}, Case{5, 5}, Case{2, 2}}) {
        SCOPED_TRACE(testing::Message() << c.tablePoints << " points, coarse " << c.coarsePoints);
        auto work = test::NewWork();
        test::FillTable(work.get(), 0, c.tablePoints, [](int32_t, int32_t, int32_t, int32_t) {
            return NodeLab{128, 128, 128};
        });
        work->currentTable = 0;
        const int32_t g = c.coarsePoints;
        ChartField field;
        field.points = g;
        field.toCoarse = static_cast<double>(g - 1) / (c.tablePoints - 1);
        field.values.resize(static_cast<size_t>(g * g * g * g));
        // Coarse values that land on exact halves of a fine step (of either sign) where a node
        // sits on a coarse point, values past what a delta holds, and a spread of others.
        for (size_t j = 0; j < field.values.size(); ++j) {
            const double half = (static_cast<double>(j % 97) + 0.5) / kFineDeltaScale;
            switch (j % 5) {
                case 0:
                    field.values[j] = {half, -half, 0.0, 0.0};
                    break;
                case 1:
                    field.values[j] = {-half, 300.0, -1e6, 0.0};
                    break;
                default:
                    field.values[j] = {std::sin(static_cast<double>(j)) * 7.0,
                                       std::cos(static_cast<double>(j) * 0.7) * 3.0,
                                       static_cast<double>(j % 13) * 0.37 - 2.0, 0.0};
            }
        }
        BringFieldToNodes(work.get(), field);
        const int32_t n = c.tablePoints;
        for (int32_t cy = 0; cy < n; ++cy) {
            for (int32_t m = 0; m < n; ++m) {
                for (int32_t y = 0; y < n; ++y) {
                    for (int32_t k = 0; k < n; ++k) {
                        const NodeDelta& d = work->deltaGrid.At(cy, m, y, k);
                        const std::array<int32_t, 3> want = ScalarDelta(field, {cy, m, y, k});
                        ASSERT_EQ(std::tie(d.dL, d.da, d.db), std::tie(want[0], want[1], want[2]))
                            << "node " << cy << " " << m << " " << y << " " << k;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace vellicor
