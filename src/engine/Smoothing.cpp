#include "engine/Smoothing.h"

#include <span>

#include "engine/LutGrid.h"

namespace vellicor {
namespace {

// The filters sum over the 3 x 3 x 3 x 3 block around a node. Both are built from box sums
// along one axis at a time, which are exact integer sums like the direct 81-term form but
// cost a few passes over the grid instead of 81 reads per node.
//
// Weighted filter: the node weighs 32, a neighbour 4 minus its number of non-zero offsets.
// Since 4 minus that number is the number of axes on which the neighbour's offset is 0,
//   S = sum over the four axes of (3-D block sum with that axis held) + 28 x node value,
// and W likewise from the block sizes.
constexpr int32_t kCentreExtraWeight = 28;

using Channel = std::span<int32_t>;

// Four arrays of one value per node, laid in the record's smoothing space.
struct Scratch {
    Scratch(std::vector<int32_t>& space, size_t nodes)
        : value(space.data(), nodes),
          first(space.data() + nodes, nodes),
          second(space.data() + 2 * nodes, nodes),
          sum(space.data() + 3 * nodes, nodes) {}
    Channel value;
    Channel first;
    Channel second;
    Channel sum;
};

enum class Filter { kNone, kWeighted, kPlainMean };

Filter SelectFilter(const AdjustWork* work) {
    switch (work->adjustMode) {
        case kModeQuick:
            return Filter::kWeighted;
        case kModeAccurate:
            return work->accurateAdjustedCount != 0 ? Filter::kWeighted : Filter::kNone;
        case kModeSpot:
            return work->spotAdjustedCount != 0 ? Filter::kPlainMean : Filter::kNone;
        default:
            return Filter::kNone;
    }
}

// out (or out +=) the sum of in over offsets -1, 0, 1 along the axis whose index step is
// `stride`, leaving out neighbours beyond the grid.
template <bool kAccumulate>
void BoxAlongAxis(Channel in, Channel out, int32_t n, int32_t stride) {
    const int32_t count = n * n * n * n;
    const int32_t block = stride * n;
    for (int32_t base = 0; base < count; base += block) {
        for (int32_t a = 0; a < n; ++a) {
            const int32_t row = base + a * stride;
            for (int32_t j = 0; j < stride; ++j) {
                const size_t i = static_cast<size_t>(row + j);
                int32_t s = in[i];
                if (a > 0) {
                    s += in[i - static_cast<size_t>(stride)];
                }
                if (a < n - 1) {
                    s += in[i + static_cast<size_t>(stride)];
                }
                if constexpr (kAccumulate) {
                    out[i] += s;
                } else {
                    out[i] = s;
                }
            }
        }
    }
}

// Points of the block along one axis at index a: itself and the neighbours inside the grid.
int32_t BlockSpan(int32_t a, int32_t n) {
    return 1 + (a > 0 ? 1 : 0) + (a < n - 1 ? 1 : 0);
}

void WeightedChannel(LutTableEditor& table, int32_t channel, Scratch& s) {
    const int32_t n = table.GridPoints();
    const int32_t strideK = 1;
    const int32_t strideY = n;
    const int32_t strideM = n * n;
    const int32_t strideC = n * n * n;
    const int32_t count = table.NodeCount();
    for (int32_t i = 0; i < count; ++i) {
        s.value[static_cast<size_t>(i)] = table.Stored(i, channel);
        s.sum[static_cast<size_t>(i)] = kCentreExtraWeight * table.Stored(i, channel);
    }
    BoxAlongAxis<false>(s.value, s.first, n, strideK);
    BoxAlongAxis<false>(s.first, s.second, n, strideY);
    BoxAlongAxis<true>(s.second, s.sum, n, strideM);  // C held
    BoxAlongAxis<true>(s.second, s.sum, n, strideC);  // M held
    BoxAlongAxis<false>(s.first, s.second, n, strideM);
    BoxAlongAxis<true>(s.second, s.sum, n, strideC);  // Y held
    BoxAlongAxis<false>(s.value, s.first, n, strideY);
    BoxAlongAxis<false>(s.first, s.second, n, strideM);
    BoxAlongAxis<true>(s.second, s.sum, n, strideC);  // K held

    ForEachNode(n, [&](const GridNode& node) {
        const int32_t sc = BlockSpan(node.c, n);
        const int32_t sm = BlockSpan(node.m, n);
        const int32_t sy = BlockSpan(node.y, n);
        const int32_t sk = BlockSpan(node.k, n);
        const int32_t weight =
            sm * sy * sk + sc * sy * sk + sc * sm * sk + sc * sm * sy + kCentreExtraWeight;
        table.SetStored(node.index, channel, s.sum[static_cast<size_t>(node.index)] / weight);
    });
}

void PlainMeanChannel(const AdjustWork* work, LutTableEditor& table, int32_t channel, Scratch& s) {
    const int32_t n = table.GridPoints();
    const int32_t count = table.NodeCount();
    for (int32_t i = 0; i < count; ++i) {
        s.value[static_cast<size_t>(i)] = table.Stored(i, channel);
    }
    BoxAlongAxis<false>(s.value, s.first, n, 1);
    BoxAlongAxis<false>(s.first, s.second, n, n);
    BoxAlongAxis<false>(s.second, s.first, n, n * n);
    BoxAlongAxis<false>(s.first, s.sum, n, n * n * n);

    ForEachNode(n, [&](const GridNode& node) {
        const NodeDelta& delta = DeltaAt(work, node);
        if (delta.dL == 0 && delta.da == 0 && delta.db == 0) {
            return;
        }
        const int32_t size = BlockSpan(node.c, n) * BlockSpan(node.m, n) * BlockSpan(node.y, n) *
                             BlockSpan(node.k, n);
        table.SetStored(node.index, channel, s.sum[static_cast<size_t>(node.index)] / size);
    });
}

}  // namespace

void SmoothTable(AdjustWork* work) {
    const Filter filter = SelectFilter(work);
    LutTableEditor table = CurrentTable(work);
    if (filter == Filter::kNone || table.GridPoints() == 0) {
        return;
    }
    // The record's working space, sized when the table was loaded: nothing is allocated.
    // Each channel's result depends on that channel alone, so the channels are done one by
    // one.
    Scratch scratch(work->smoothingScratch, static_cast<size_t>(table.NodeCount()));
    for (int32_t channel = 0; channel < kNodeChannels; ++channel) {
        if (filter == Filter::kWeighted) {
            WeightedChannel(table, channel, scratch);
        } else {
            PlainMeanChannel(work, table, channel, scratch);
        }
    }
}

}  // namespace vellicor
