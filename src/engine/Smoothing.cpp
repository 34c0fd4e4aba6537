#include "engine/Smoothing.h"

#include <algorithm>
#include <array>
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
//
// The grid is walked one C slice (all nodes of one cyan index) at a time. Every sum that spans
// C is a sum of per-slice sums of the slices c - 1, c, c + 1, so three slices' worth of them
// is all the pass holds: the working space is a few slices, not a few tables. A slice is
// written back only after the sums of the slice after it were taken, so every value read is
// still the table as it was when the pass began. Integer sums do not depend on their order:
// the results are those of summing over the whole grid at once.
constexpr int32_t kCentreExtraWeight = 28;

using Channel = std::span<int32_t>;

// The slice arrays, laid in the record's smoothing space: the slice's values, two arrays for
// box sums in progress, the C-spanning sums of three slices and the slice-local sums of two.
struct Scratch {
    Scratch(std::vector<int32_t>& space, size_t sliceNodes) {
        static_assert(kSmoothingArrays == 8);
        size_t at = 0;
        const auto take = [&]() {
            Channel array(space.data() + at, sliceNodes);
            at += sliceNodes;
            return array;
        };
        value = take();
        first = take();
        second = take();
        for (Channel& ring : spanning) {
            ring = take();
        }
        for (Channel& ring : local) {
            ring = take();
        }
    }
    Channel value;
    Channel first;
    Channel second;
    std::array<Channel, 3> spanning;  // by slice index modulo 3
    std::array<Channel, 2> local;     // by slice index modulo 2
};

using Filter = SmoothingFilter;

// out (or out +=) the sum of in over offsets -1, 0, 1 along the axis whose index step is
// `stride` inside one slice of n x n x n nodes, leaving out neighbours beyond the grid.
template <bool kAccumulate>
void BoxAlongAxis(Channel in, Channel out, int32_t n, int32_t stride) {
    const int32_t count = n * n * n;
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

// What a filter reads and where its result goes. TableField filters the table itself;
// ChangeField filters the change a correction made, held in deltaGrid in the table's stored
// units, and writes the table as it was before the correction plus the filtered change.
class TableField {
  public:
    explicit TableField(LutTableEditor& table) : table_(table) {}
    void LoadSlice(int32_t channel, int32_t c, Channel value) const {
        const int32_t sliceNodes = static_cast<int32_t>(value.size());
        const int32_t base = c * sliceNodes;
        for (int32_t i = 0; i < sliceNodes; ++i) {
            value[static_cast<size_t>(i)] = table_.Stored(base + i, channel);
        }
    }
    void Write(int32_t node, int32_t channel, int32_t value) const {
        table_.SetStored(node, channel, value);
    }

  private:
    LutTableEditor& table_;
};

class ChangeField {
  public:
    ChangeField(const AdjustWork* work, LutTableEditor& table, bool keepPaper)
        : work_(work), table_(table), keepPaper_(keepPaper) {}
    void LoadSlice(int32_t channel, int32_t c, Channel value) const {
        const int32_t n = table_.GridPoints();
        size_t i = 0;
        for (int32_t m = 0; m < n; ++m) {
            for (int32_t y = 0; y < n; ++y) {
                for (int32_t k = 0; k < n; ++k, ++i) {
                    value[i] = Component(work_->deltaGrid.At(c, m, y, k), channel);
                }
            }
        }
    }
    // The table still holds its colours before the correction: the change is added to them.
    void Write(int32_t node, int32_t channel, int32_t change) const {
        if (change == 0 || (keepPaper_ && node == 0)) {
            return;
        }
        table_.SetStored(node, channel, int64_t{table_.Stored(node, channel)} + change);
    }

  private:
    static int32_t Component(const NodeDelta& delta, int32_t channel) {
        return channel == 0 ? delta.dL : (channel == 1 ? delta.da : delta.db);
    }

    const AdjustWork* work_;
    LutTableEditor& table_;
    bool keepPaper_;
};

// Sum over the slices c - 1, c, c + 1 (those inside the grid) of the per-slice sums.
int32_t AcrossC(const Scratch& s, size_t i, int32_t c, int32_t n) {
    int32_t sum = s.spanning[static_cast<size_t>(c % 3)][i];
    if (c > 0) {
        sum += s.spanning[static_cast<size_t>((c + 2) % 3)][i];
    }
    if (c < n - 1) {
        sum += s.spanning[static_cast<size_t>((c + 1) % 3)][i];
    }
    return sum;
}

// Within slice c: the block sums with C held (and the centre's extra weight), and the sum of
// the three 3-D sums with M, Y or K held before their C sum.
template <typename Field>
void PrepareWeightedSlice(const Field& field, int32_t n, int32_t channel, int32_t c, Scratch& s) {
    const int32_t strideK = 1;
    const int32_t strideY = n;
    const int32_t strideM = n * n;
    Channel local = s.local[static_cast<size_t>(c % 2)];
    Channel spanning = s.spanning[static_cast<size_t>(c % 3)];
    field.LoadSlice(channel, c, s.value);
    for (size_t i = 0; i < s.value.size(); ++i) {
        local[i] = kCentreExtraWeight * s.value[i];
    }
    BoxAlongAxis<false>(s.value, s.first, n, strideK);
    BoxAlongAxis<false>(s.first, s.second, n, strideY);
    BoxAlongAxis<true>(s.second, local, n, strideM);                // C held
    std::copy(s.second.begin(), s.second.end(), spanning.begin());  // M held
    BoxAlongAxis<true>(s.first, spanning, n, strideM);              // Y held
    BoxAlongAxis<false>(s.value, s.first, n, strideY);
    BoxAlongAxis<true>(s.first, spanning, n, strideM);  // K held
}

template <typename Field>
void WeightedChannel(const Field& field, int32_t n, int32_t channel, Scratch& s) {
    const int32_t sliceNodes = n * n * n;
    PrepareWeightedSlice(field, n, channel, 0, s);
    for (int32_t c = 0; c < n; ++c) {
        if (c + 1 < n) {
            PrepareWeightedSlice(field, n, channel, c + 1, s);
        }
        const Channel local = s.local[static_cast<size_t>(c % 2)];
        const int32_t sc = BlockSpan(c, n);
        size_t i = 0;
        for (int32_t m = 0; m < n; ++m) {
            const int32_t sm = BlockSpan(m, n);
            for (int32_t y = 0; y < n; ++y) {
                const int32_t sy = BlockSpan(y, n);
                for (int32_t k = 0; k < n; ++k, ++i) {
                    const int32_t sk = BlockSpan(k, n);
                    const int32_t weight = sm * sy * sk + sc * sy * sk + sc * sm * sk +
                                           sc * sm * sy + kCentreExtraWeight;
                    const int32_t sum = local[i] + AcrossC(s, i, c, n);
                    field.Write(c * sliceNodes + static_cast<int32_t>(i), channel, sum / weight);
                }
            }
        }
    }
}

template <typename Field>
void PlainMeanChannel(const AdjustWork* work, const Field& field, int32_t n, int32_t channel,
                      Scratch& s) {
    const int32_t sliceNodes = n * n * n;
    const auto prepare = [&](int32_t c) {
        field.LoadSlice(channel, c, s.value);
        BoxAlongAxis<false>(s.value, s.first, n, 1);
        BoxAlongAxis<false>(s.first, s.second, n, n);
        BoxAlongAxis<false>(s.second, s.spanning[static_cast<size_t>(c % 3)], n, n * n);
    };
    prepare(0);
    GridNode node;
    for (node.c = 0; node.c < n; ++node.c) {
        if (node.c + 1 < n) {
            prepare(node.c + 1);
        }
        size_t i = 0;
        for (node.m = 0; node.m < n; ++node.m) {
            for (node.y = 0; node.y < n; ++node.y) {
                for (node.k = 0; node.k < n; ++node.k, ++i) {
                    node.index = node.c * sliceNodes + static_cast<int32_t>(i);
                    const NodeDelta& delta = DeltaAt(work, node);
                    if (delta.dL == 0 && delta.da == 0 && delta.db == 0) {
                        continue;
                    }
                    const int32_t size = BlockSpan(node.c, n) * BlockSpan(node.m, n) *
                                         BlockSpan(node.y, n) * BlockSpan(node.k, n);
                    field.Write(node.index, channel, AcrossC(s, i, node.c, n) / size);
                }
            }
        }
    }
}

template <typename Field>
void FilterChannels(AdjustWork* work, Filter filter, const Field& field, int32_t n) {
    // The record's working space, sized when the table was loaded: nothing is allocated.
    // Each channel's result depends on that channel alone, so the channels are done one by
    // one.
    const size_t points = static_cast<size_t>(n);
    Scratch scratch(work->smoothingScratch, points * points * points);
    for (int32_t channel = 0; channel < kNodeChannels; ++channel) {
        if (filter == Filter::kWeighted) {
            WeightedChannel(field, n, channel, scratch);
        } else {
            PlainMeanChannel(work, field, n, channel, scratch);
        }
    }
}

}  // namespace

void SmoothTable(AdjustWork* work, SmoothingFilter filter) {
    LutTableEditor table = CurrentTable(work);
    if (filter == Filter::kNone || table.GridPoints() == 0) {
        return;
    }
    FilterChannels(work, filter, TableField(table), table.GridPoints());
}

void SmoothCorrection(AdjustWork* work, SmoothingFilter filter, bool keepPaperNode) {
    LutTableEditor table = CurrentTable(work);
    const int32_t n = table.GridPoints();
    if (n == 0) {
        return;
    }
    const ChangeField field(work, table, keepPaperNode);
    if (filter != Filter::kNone) {
        FilterChannels(work, filter, field, n);
        return;
    }
    ForEachNode(n, [&](const GridNode& node) {
        const NodeDelta& change = DeltaAt(work, node);
        field.Write(node.index, 0, change.dL);
        field.Write(node.index, 1, change.da);
        field.Write(node.index, 2, change.db);
    });
}

}  // namespace vellicor
