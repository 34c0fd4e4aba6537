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

}  // namespace

TableChangeTally::TableChangeTally(const LutSlot& table, DeltaE2000Statistics statistics)
    : measure2000_(statistics == DeltaE2000Statistics::kMeasured) {
    const LutTableView view(&table);
    if (view.GridPoints() == 0) {
        return;
    }
    change_.adjustable = true;
    change_.nodes = view.NodeCount();
    scale_ = view.Scale();
}

void TableChangeTally::Add(const NodeColour& before, const NodeColour& after) {
    AddDifference(after.l - before.l, after.a - before.a, after.b - before.b, before, after);
}

void TableChangeTally::AddWritten(std::span<const WrittenNode> nodes) {
    // Stored values over a power of two (1 or 256) are exact in double, and so are their
    // differences: taken from the integers they are the same numbers Add takes.
    const double step = 1.0 / scale_;
    for (const WrittenNode& node : nodes) {
        const NodeColour before{node.before[0] * step, node.before[1] * step,
                                node.before[2] * step};
        const NodeColour after{node.written[0] * step, node.written[1] * step,
                               node.written[2] * step};
        AddDifference((node.written[0] - node.before[0]) * step,
                      (node.written[1] - node.before[1]) * step,
                      (node.written[2] - node.before[2]) * step, before, after);
    }
}

void TableChangeTally::AddDifference(double dLNode, double da, double db, const NodeColour& before,
                                     const NodeColour& after) {
    const double dL = dLNode * kLightnessPerByte;
    if (dL == 0 && da == 0 && db == 0) {
        return;
    }
    const double dE = DeltaE76(dL, da, db);
    if (measure2000_) {
        changed2000_.push_back(static_cast<float>(DeltaE2000(LabOfNode(before), LabOfNode(after))));
    }
    ++change_.nodesChanged;
    sum_ += dE;
    change_.maxDeltaE = std::max(change_.maxDeltaE, dE);
    change_.maxDeltaL = std::max(change_.maxDeltaL, std::fabs(dL));
    change_.maxDeltaA = std::max(change_.maxDeltaA, std::fabs(da));
    change_.maxDeltaB = std::max(change_.maxDeltaB, std::fabs(db));
}

TableChange TableChangeTally::Finish() {
    if (!change_.adjustable) {
        return change_;
    }
    if (change_.nodesChanged > 0) {
        change_.meanDeltaE = sum_ / static_cast<double>(change_.nodesChanged);
    }
    if (measure2000_) {
        change_.changed2000 = StatisticsOf(changed2000_);
        change_.nodes2000 = StatisticsOf(changed2000_, change_.nodes - change_.nodesChanged);
    }
    return change_;
}

TableChange CompareTables(const LutSlot& before, const LutSlot& after,
                          DeltaE2000Statistics statistics) {
    const LutTableView was(&before);
    const LutTableView now(&after);
    if (was.GridPoints() == 0 || was.GridPoints() != now.GridPoints()) {
        return TableChange{};
    }
    TableChangeTally tally(before, statistics);
    for (int32_t node = 0; node < was.NodeCount(); ++node) {
        tally.Add(was.Colour(node), now.Colour(node));
    }
    return tally.Finish();
}

TableChange CompareTables(const SourceTable& before, const LutSlot& after,
                          DeltaE2000Statistics statistics) {
    const LutTableView now(&after);
    if (before.GridPoints() == 0 || before.GridPoints() != now.GridPoints()) {
        return TableChange{};
    }
    TableChangeTally tally(after, statistics);
    const double scale = before.Scale();
    for (int32_t node = 0; node < now.NodeCount(); ++node) {
        const std::array<int32_t, 3> v = before.Stored(static_cast<size_t>(node));
        tally.Add(NodeColour{v[0] / scale, v[1] / scale, v[2] / scale}, now.Colour(node));
    }
    return tally.Finish();
}

}  // namespace vellicor
