#pragma once
// What a correction did to one A2B table, node by node, as the written table holds it.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/Statistics.h"
#include "engine/ChartAdjust.h"
#include "engine/LutGrid.h"
#include "measure/MeasuringNoise.h"
#include "work/AdjustWork.h"
#include "work/ProfileTables.h"
#include "work/SourceTable.h"

namespace vellicor {

// What a correction did to one table, in CIELAB units (L* from the L byte by 100/255), as
// the written table holds it.
struct TableChange {
    bool adjustable = false;  // false: the table was carried over without a correction
    int32_t sharedWith = -1;  // a table whose data this one shares: corrected with it
    // The correction's status: 0; 10 when it failed (only smoothing, when chosen, changed the
    // table); 104 when the table's encoding cannot carry the change, so it keeps its colours.
    int32_t status = 0;
    std::string reason;  // why the status is not 0, where there is more to say than the status
    int64_t nodes = 0;
    int64_t nodesChanged = 0;
    double maxDeltaE = 0;   // over the changed nodes
    double meanDeltaE = 0;  // over the changed nodes
    double maxDeltaL = 0;   // largest |dL*|
    double maxDeltaA = 0;   // largest |da*|
    double maxDeltaB = 0;   // largest |db*|
    // CIEDE2000 between the nodes' colours, over every node and over the changed ones.
    Statistics nodes2000;
    Statistics changed2000;
    // Nodes whose change reached past what the table encodes (clamped), and in chart mode the
    // CIEDE2000 at the chart's patches as measured and as the written table predicts them.
    int32_t clampedNodes = 0;
    Statistics chartBefore;
    Statistics chartAfter;
    // Chart patches beyond the proofer's reach, aimed at what it reaches; -1 without a proofer.
    int32_t chartOutOfReach = -1;
    // In chart mode, what the written table leaves at the patches judged against the
    // measuring noise: within it, or the patches to measure again.
    ChartVerdict chartVerdict;
};

// Whether a comparison measures every changed node in CIEDE2000 too. The report shows those
// statistics; on a large table they cost more than the rest of the comparison many times
// over, so a face that shows no report leaves them out (they stay empty).
enum class DeltaE2000Statistics { kMeasured, kLeftOut };

// A TableChange made node by node, in CLUT order: by the pass that writes a table, from the
// colours its codes held and the colours the codes it writes decode to, or from two tables.
class TableChangeTally {
  public:
    // For a table of `table`'s shape; one without nodes gives an empty change.
    explicit TableChangeTally(const LutSlot& table,
                              DeltaE2000Statistics statistics = DeltaE2000Statistics::kMeasured);
    // A node's colour before and after, in node units; one that did not change adds nothing.
    void Add(const NodeColour& before, const NodeColour& after);
    // Nodes the pass that writes a table changed, their stored values `Scale()` per node unit.
    void AddWritten(std::span<const WrittenNode> nodes);
    int32_t Scale() const { return scale_; }
    // The change, once every node was added.
    TableChange Finish();

  private:
    TableChange change_;
    // The change of one node from the differences of its colour in node units.
    void AddDifference(double dLNode, double da, double db, const NodeColour& before,
                       const NodeColour& after);

    int32_t scale_ = 1;
    bool measure2000_ = true;
    double sum_ = 0;
    std::vector<float> changed2000_;
};

// The change between two tables of the same grid, node by node, in node colours (whatever
// each table's precision).
TableChange CompareTables(const LutSlot& before, const LutSlot& after,
                          DeltaE2000Statistics statistics = DeltaE2000Statistics::kMeasured);
// The same with the table as the source profile holds it for `before`: the table as loaded
// need not be copied to be compared.
TableChange CompareTables(const SourceTable& before, const LutSlot& after,
                          DeltaE2000Statistics statistics = DeltaE2000Statistics::kMeasured);

}  // namespace vellicor
