#include "report/TableChange.h"

#include <algorithm>
#include <cmath>

#include "colour/DeltaE.h"
#include "engine/LutGrid.h"

namespace vellicor {
namespace {

constexpr double kLightnessPerByte = 100.0 / 255.0;

// A node's colour as L*a*b*: L* 100 per 255 node units, a* and b* offset by 128.
LabColour LabOfNode(const NodeColour& node) {
    return LabColour{node.l * kLightnessPerByte, node.a - 128.0, node.b - 128.0};
}

// The change from the table whose node colours `was` gives to `now`, of `points` per axis.
template <typename Was>
TableChange Compare(int32_t points, Was&& was, const LutTableView& now,
                    DeltaE2000Statistics statistics) {
    TableChange change;
    if (points == 0 || points != now.GridPoints()) {
        return change;
    }
    change.adjustable = true;
    change.nodes = now.NodeCount();
    double sum = 0;
    const bool measure2000 = statistics == DeltaE2000Statistics::kMeasured;
    std::vector<float> changed2000;
    for (int32_t node = 0; node < now.NodeCount(); ++node) {
        const NodeColour a = was(node);
        const NodeColour b = now.Colour(node);
        const double dL = (b.l - a.l) * kLightnessPerByte;
        const double da = b.a - a.a;
        const double db = b.b - a.b;
        if (dL == 0 && da == 0 && db == 0) {
            continue;
        }
        const double dE = DeltaE76(dL, da, db);
        if (measure2000) {
            changed2000.push_back(static_cast<float>(DeltaE2000(LabOfNode(a), LabOfNode(b))));
        }
        ++change.nodesChanged;
        sum += dE;
        change.maxDeltaE = std::max(change.maxDeltaE, dE);
        change.maxDeltaL = std::max(change.maxDeltaL, std::fabs(dL));
        change.maxDeltaA = std::max(change.maxDeltaA, std::fabs(da));
        change.maxDeltaB = std::max(change.maxDeltaB, std::fabs(db));
    }
    if (change.nodesChanged > 0) {
        change.meanDeltaE = sum / static_cast<double>(change.nodesChanged);
    }
    if (!measure2000) {
        return change;
    }
    change.changed2000 = StatisticsOf(changed2000);
    change.nodes2000 = StatisticsOf(changed2000, change.nodes - change.nodesChanged);
    return change;
}

}  // namespace

TableChange CompareTables(const LutSlot& before, const LutSlot& after,
                          DeltaE2000Statistics statistics) {
    const LutTableView was(&before);
    return Compare(
        was.GridPoints(), [&](int32_t node) { return was.Colour(node); }, LutTableView(&after),
        statistics);
}

TableChange CompareTables(const SourceTable& before, const LutSlot& after,
                          DeltaE2000Statistics statistics) {
    const double scale = before.Scale();
    return Compare(
        before.GridPoints(),
        [&](int32_t node) {
            const std::array<int32_t, 3> v = before.Stored(static_cast<size_t>(node));
            return NodeColour{v[0] / scale, v[1] / scale, v[2] / scale};
        },
        LutTableView(&after), statistics);
}

}  // namespace vellicor
