#include "engine/Smoothing.h"

#include <algorithm>
#include <array>
#include <climits>
#include <span>

#include "engine/LutGrid.h"

namespace vellicor {
namespace {

// The filters sum over the 3 x 3 x 3 x 3 block around a node. Both are built from box sums
// along one axis at a time, which are exact integer sums like the direct 81-term form but
// cost a few passes over small arrays instead of 81 reads per node. Integer sums do not depend
// on their order: the results are those of the direct form.
//
// Weighted filter: the node weighs 32, a neighbour 4 minus its number of non-zero offsets.
// Since 4 minus that number is the number of axes on which the neighbour's offset is 0,
//   S = sum over the four axes of (3-D block sum with that axis held) + 28 x node value,
// and W likewise from the block sizes. With box sums bK, bY along K and Y of one M plane
// (the nodes of one cyan and one magenta index) and bKY = box_Y(bK):
//   C held: box_M(bKY), M held: bKY, Y and K held: box_M(bK + bY),
// the last three summed again across C.
//
// The grid is walked one M plane at a time, C slowest. A plane's sums along M need the planes
// either side, so a plane is finished one plane late, from rings of three planes. Two arrays
// of one C slice carry the rest across C: `span` the C-spanning sums of the slice before, and
// `partial` that slice's sums without the slice after. Plane (c, m) is written once plane
// (c + 1, m) is finished: every value read is then still the table as it was when the pass
// began, and the working space is two slices and a few planes, small enough to stay in cache.
constexpr int32_t kCentreExtraWeight = 28;

// A result that leaves its value as it is (the plain mean's unchanged nodes); no sum divided
// by a block's weight reaches it.
constexpr int32_t kLeave = INT32_MIN;

using Channel = std::span<int32_t>;
using Filter = SmoothingFilter;

// The working arrays of one channel, laid in the record's smoothing space from `space` on
// (kSmoothingArrays values per node of a slice, of which this takes Size(n): two slices and
// eleven planes, enough from two points up).
struct Scratch {
    static size_t Size(int32_t n) {
        const size_t plane = static_cast<size_t>(n) * static_cast<size_t>(n);
        return 2 * plane * static_cast<size_t>(n) + 11 * plane;
    }
    Scratch(int32_t* space, int32_t n) {
        const size_t slice =
            static_cast<size_t>(n) * static_cast<size_t>(n) * static_cast<size_t>(n);
        const size_t plane = static_cast<size_t>(n) * static_cast<size_t>(n);
        size_t at = 0;
        const auto take = [&](size_t size) {
            Channel array(space + at, size);
            at += size;
            return array;
        };
        partial = take(slice);
        span = take(slice);
        for (Channel& ring : value) {
            ring = take(plane);
        }
        for (Channel& ring : boxKY) {
            ring = take(plane);
        }
        for (Channel& ring : heldYK) {
            ring = take(plane);
        }
        boxK = take(plane);
        spanning = take(plane);
        zero = take(plane);
        std::fill(zero.begin(), zero.end(), 0);
    }
    Channel partial;
    Channel span;
    std::array<Channel, 2> value;   // by plane index modulo 2
    std::array<Channel, 3> boxKY;   // by plane index modulo 3
    std::array<Channel, 3> heldYK;  // bK + bY, by plane index modulo 3
    Channel boxK;                   // also the results of the plane being written
    Channel spanning;
    Channel zero;  // the sums of the planes and rows beyond the grid
};

// Points of the block along one axis at index a: itself and the neighbours inside the grid.
int32_t BlockSpan(int32_t a, int32_t n) {
    return 1 + (a > 0 ? 1 : 0) + (a < n - 1 ? 1 : 0);
}

// out = box sum of in along Y of one n x n plane (n > 1), plus `add` (`zero` for nothing). The
// rows between the first and the last are one run over the plane, long enough for vectors.
template <bool kAdd>
void BoxYOf(const int32_t* in, int32_t* out, const int32_t* add, int32_t n) {
    const int32_t plane = n * n;
    for (int32_t i = 0; i < n; ++i) {
        out[i] = in[i] + in[i + n] + (kAdd ? add[i] : 0);
    }
    for (int32_t i = n; i < plane - n; ++i) {
        out[i] = in[i - n] + in[i] + in[i + n] + (kAdd ? add[i] : 0);
    }
    for (int32_t i = plane - n; i < plane; ++i) {
        out[i] = in[i - n] + in[i] + (kAdd ? add[i] : 0);
    }
}

void BoxY(const int32_t* in, int32_t* out, const int32_t* add, const int32_t* zero, int32_t n) {
    if (add == zero) {
        BoxYOf<false>(in, out, add, n);
    } else {
        BoxYOf<true>(in, out, add, n);
    }
}

// sum / weight, truncated toward zero as integer division is, computed in double: both are
// exact there, the quotient is correctly rounded, and a quotient that is not whole lies at
// least 1 / weight from the next whole number, far more than that rounding moves it (the sums
// stay below 2^31, the weights below 2^8). Unlike an integer division it runs in vectors.
inline int32_t Divide(int32_t sum, double weight) {
    return static_cast<int32_t>(static_cast<double>(sum) / weight);
}

// What a filter reads and where its result goes. TableField filters the table itself;
// ChangeField filters the change a correction made, held in deltaGrid in the table's stored
// units, and writes the table as it was before the correction plus the filtered change.
class TableField {
  public:
    explicit TableField(LutTableEditor& table) : table_(table) {}
    void LoadPlane(int32_t channel, int32_t c, int32_t m, Channel value) const {
        const int32_t n = table_.GridPoints();
        table_.LoadStored(table_.NodeIndex(c, m, 0, 0), channel,
                          value.first(static_cast<size_t>(n * n)));
    }
    // The plane and its box sums along K in one sweep, as ChangeField's.
    void LoadPlaneAndBoxK(int32_t channel, int32_t c, int32_t m, Channel value,
                          Channel boxK) const {
        const int32_t n = table_.GridPoints();
        for (int32_t y = 0; y < n; ++y) {
            int32_t* out = value.data() + y * n;
            int32_t* box = boxK.data() + y * n;
            int32_t before = 0;
            int32_t own = 0;
            // Each value completes the box sum of the node before it.
            table_.VisitStored(table_.NodeIndex(c, m, y, 0), channel, n, [&](int32_t k, int32_t v) {
                out[k] = v;
                if (k > 0) {
                    box[k - 1] = before + own + v;
                }
                before = own;
                own = v;
            });
            box[n - 1] = before + own;
        }
    }
    void StorePlane(int32_t channel, int32_t first, std::span<const int32_t> results) const {
        table_.UpdateStored(first, channel, static_cast<int32_t>(results.size()),
                            [&](int32_t i, int32_t, int64_t* value) {
                                const int32_t r = results[static_cast<size_t>(i)];
                                *value = r;
                                return r != kLeave;
                            });
    }

  private:
    LutTableEditor& table_;
};

class ChangeField {
  public:
    ChangeField(AdjustWork* work, LutTableEditor& table, bool keepPaper, DeltaUnit unit)
        : work_(work), table_(table), keepPaper_(keepPaper), unit_(unit) {}
    // The nodes whose deltas asked for more than the table encodes, of the planes loaded.
    int32_t Clamped() const { return clamped_; }
    void LoadPlane(int32_t channel, int32_t c, int32_t m, Channel value) const {
        TakeChangesOnce(channel, c, m);
        WithComponent(channel, [&](auto component) {
            int32_t* out = value.data();
            for (int32_t y = 0; y < GridPoints(); ++y, out += GridPoints()) {
                const NodeDelta* row = &work_->deltaGrid.At(c, m, y, 0);
                for (int32_t k = 0; k < GridPoints(); ++k) {
                    out[k] = component(row[k]);
                }
            }
        });
    }
    // The plane and its box sums along K in one sweep: each value is read once, in a scalar
    // loop (gathered into vectors, the 12-byte strides cost more than the sums).
    void LoadPlaneAndBoxK(int32_t channel, int32_t c, int32_t m, Channel value,
                          Channel boxK) const {
        const int32_t n = GridPoints();
        TakeChangesOnce(channel, c, m);
        WithComponent(channel, [&](auto component) {
            for (int32_t y = 0; y < n; ++y) {
                const NodeDelta* row = &work_->deltaGrid.At(c, m, y, 0);
                int32_t* out = value.data() + y * n;
                int32_t* box = boxK.data() + y * n;
                int32_t before = 0;
                int32_t own = component(row[0]);
                for (int32_t k = 0; k < n; ++k) {
                    const int32_t after = k + 1 < n ? component(row[k + 1]) : 0;
                    out[k] = own;
                    box[k] = before + own + after;
                    before = own;
                    own = after;
                }
            }
        });
    }
    // The table still holds its colours before the correction: the change is added to them.
    void StorePlane(int32_t channel, int32_t first, std::span<const int32_t> changes) const {
        const bool keepPaper = keepPaper_ && first == 0;
        table_.UpdateStored(first, channel, static_cast<int32_t>(changes.size()),
                            [&](int32_t i, int32_t stored, int64_t* value) {
                                const int32_t change = changes[static_cast<size_t>(i)];
                                *value = int64_t{stored} + change;
                                return change != 0 && change != kLeave && !(keepPaper && i == 0);
                            });
    }

  private:
    int32_t GridPoints() const { return table_.GridPoints(); }
    // The first channel's load of a plane is the first read of its deltas.
    void TakeChangesOnce(int32_t channel, int32_t c, int32_t m) const {
        if (channel == 0) {
            clamped_ += TakeChanges(work_, unit_, c, m);
        }
    }
    template <typename Load>
    static void WithComponent(int32_t channel, Load&& load) {
        if (channel == 0) {
            load([](const NodeDelta& d) { return d.dL; });
        } else if (channel == 1) {
            load([](const NodeDelta& d) { return d.da; });
        } else {
            load([](const NodeDelta& d) { return d.db; });
        }
    }

    AdjustWork* work_;
    LutTableEditor& table_;
    bool keepPaper_;
    DeltaUnit unit_;
    mutable int32_t clamped_ = 0;
};

// Whether the plain mean replaces a node: the correction changed it.
bool Corrected(const NodeDelta& delta) {
    return delta.dL != 0 || delta.da != 0 || delta.db != 0;
}

// Divides the block sums of plane (c, m) by their weights into `results` and stores them.
template <Filter kFilter, typename Field>
void WritePlane(const AdjustWork* work, const Field& field, int32_t n, int32_t channel, int32_t c,
                int32_t m, const int32_t* sums, Channel results) {
    const int32_t sc = BlockSpan(c, n);
    const int32_t sm = BlockSpan(m, n);
    for (int32_t y = 0; y < n; ++y) {
        const int32_t sy = BlockSpan(y, n);
        // The weight of a row's nodes: one for its two ends, one for the nodes between.
        const auto weightOf = [&](int32_t sk) {
            if constexpr (kFilter == Filter::kWeighted) {
                return static_cast<double>(sm * sy * sk + sc * sy * sk + sc * sm * sk +
                                           sc * sm * sy + kCentreExtraWeight);
            } else {
                return static_cast<double>(sc * sm * sy * sk);
            }
        };
        const double end = weightOf(BlockSpan(0, n));
        const double between = weightOf(3);
        const int32_t* s = sums + y * n;
        int32_t* r = results.data() + y * n;
        r[0] = Divide(s[0], end);
        for (int32_t k = 1; k < n - 1; ++k) {
            r[k] = Divide(s[k], between);
        }
        if (n > 1) {
            r[n - 1] = Divide(s[n - 1], end);
        }
        if constexpr (kFilter == Filter::kPlainMean) {
            const NodeDelta* deltas = &work->deltaGrid.At(c, m, y, 0);
            for (int32_t k = 0; k < n; ++k) {
                r[k] = Corrected(deltas[k]) ? r[k] : kLeave;
            }
        }
    }
    const int32_t plane = n * n;
    field.StorePlane(channel, (c * n + m) * plane,
                     std::span<const int32_t>(results.data(), static_cast<size_t>(plane)));
}

// The sums of one plane: `sums` its block sums if the slice before is the last it needs,
// `partial` its sums without the slice after, `span` its C-spanning sums, which held those of
// the slice before (none for the first slice). The arrays written overlap no other array, and
// those read only are not written: restrict lets the loop run in vectors.
template <Filter kFilter, bool kFirstSlice>
void SumPlane(size_t count, const int32_t* __restrict own, const int32_t* __restrict before,
              const int32_t* __restrict after, const int32_t* __restrict heldOwn,
              const int32_t* __restrict heldBefore, const int32_t* __restrict heldAfter,
              const int32_t* __restrict value, int32_t* __restrict sums,
              int32_t* __restrict partial, int32_t* __restrict span) {
    for (size_t i = 0; i < count; ++i) {
        int32_t spanning = 0;
        int32_t local = 0;
        if constexpr (kFilter == Filter::kWeighted) {
            spanning = own[i] + heldOwn[i] + heldBefore[i] + heldAfter[i];
            local = kCentreExtraWeight * value[i] + own[i] + before[i] + after[i];
        } else {
            spanning = own[i] + before[i] + after[i];
        }
        const int32_t previous = kFirstSlice ? 0 : span[i];
        // The first slice has no slice before whose sums it completes: `partial` holds nothing
        // of this pass yet, and adding to what it held could overflow.
        sums[i] = kFirstSlice ? spanning : partial[i] + spanning;
        partial[i] = local + spanning + previous;
        span[i] = spanning;
    }
}

// Plane m of slice c has its box sums along K and Y: the C-spanning sums of plane m - 1 (the
// planes either side now known), the partial sums of its slice, and the write of plane m - 1 of
// the slice before.
template <Filter kFilter, typename Field>
void FinishPlane(const AdjustWork* work, const Field& field, int32_t n, int32_t channel, int32_t c,
                 int32_t m, Scratch& s) {
    const size_t plane = static_cast<size_t>(n) * static_cast<size_t>(n);
    const int32_t* zero = s.zero.data();
    const int32_t* own = s.boxKY[static_cast<size_t>(m % 3)].data();
    const int32_t* before = m > 0 ? s.boxKY[static_cast<size_t>((m + 2) % 3)].data() : zero;
    const int32_t* after = m < n - 1 ? s.boxKY[static_cast<size_t>((m + 1) % 3)].data() : zero;
    const int32_t* heldOwn = s.heldYK[static_cast<size_t>(m % 3)].data();
    const int32_t* heldBefore = m > 0 ? s.heldYK[static_cast<size_t>((m + 2) % 3)].data() : zero;
    const int32_t* heldAfter = m < n - 1 ? s.heldYK[static_cast<size_t>((m + 1) % 3)].data() : zero;
    const int32_t* value = s.value[static_cast<size_t>(m % 2)].data();
    int32_t* partial = s.partial.data() + static_cast<size_t>(m) * plane;
    int32_t* span = s.span.data() + static_cast<size_t>(m) * plane;
    // Plane m of the slice before is complete with this slice's C-spanning sums; the first
    // slice's sums go to a plane nobody reads.
    int32_t* sums = c > 0 ? s.boxK.data() : s.spanning.data();
    if (c > 0) {
        SumPlane<kFilter, false>(plane, own, before, after, heldOwn, heldBefore, heldAfter, value,
                                 sums, partial, span);
    } else {
        SumPlane<kFilter, true>(plane, own, before, after, heldOwn, heldBefore, heldAfter, value,
                                sums, partial, span);
    }
    if (c > 0) {
        WritePlane<kFilter>(work, field, n, channel, c - 1, m, sums, s.boxK);
    }
}

// One plane's step of a channel's filter: plane m of slice c is loaded with its box sums,
// and the plane before it finished (the last plane of the slice too).
template <Filter kFilter, typename Field>
void FilterPlane(const AdjustWork* work, const Field& field, int32_t n, int32_t channel, int32_t c,
                 int32_t m, Scratch& s) {
    const Channel value = s.value[static_cast<size_t>(m % 2)];
    field.LoadPlaneAndBoxK(channel, c, m, value, s.boxK);
    Channel boxKY = s.boxKY[static_cast<size_t>(m % 3)];
    BoxY(s.boxK.data(), boxKY.data(), s.zero.data(), s.zero.data(), n);
    if constexpr (kFilter == Filter::kWeighted) {
        BoxY(value.data(), s.heldYK[static_cast<size_t>(m % 3)].data(), s.boxK.data(),
             s.zero.data(), n);
    }
    if (m > 0) {
        FinishPlane<kFilter>(work, field, n, channel, c, m - 1, s);
    }
    if (m == n - 1) {
        FinishPlane<kFilter>(work, field, n, channel, c, n - 1, s);
    }
}

// The last slice has no slice after it.
template <Filter kFilter, typename Field>
void WriteLastSlice(const AdjustWork* work, const Field& field, int32_t n, int32_t channel,
                    Scratch& s) {
    const size_t plane = static_cast<size_t>(n) * static_cast<size_t>(n);
    for (int32_t m = 0; m < n; ++m) {
        const int32_t* partial = s.partial.data() + static_cast<size_t>(m) * plane;
        WritePlane<kFilter>(work, field, n, channel, n - 1, m, partial, s.boxK);
    }
}

template <Filter kFilter, typename Field>
void FilterChannels(AdjustWork* work, const Field& field, int32_t n) {
    // The record's working space, sized when the table was loaded: nothing is allocated.
    // Each channel's result depends on that channel alone. Where the space holds all three
    // channels' arrays, each plane is filtered in every channel before the next, so that its
    // deltas and table bytes are read from memory once rather than once per channel; a small
    // grid, whose table stays in cache anyway, is done one channel after another.
    int32_t* space = work->smoothingScratch.data();
    const size_t size = Scratch::Size(n);
    if (kNodeChannels * size <= work->smoothingScratch.size()) {
        std::array<Scratch, kNodeChannels> scratch{Scratch(space, n), Scratch(space + size, n),
                                                   Scratch(space + 2 * size, n)};
        for (int32_t c = 0; c < n; ++c) {
            for (int32_t m = 0; m < n; ++m) {
                for (int32_t channel = 0; channel < kNodeChannels; ++channel) {
                    FilterPlane<kFilter>(work, field, n, channel, c, m,
                                         scratch[static_cast<size_t>(channel)]);
                }
            }
        }
        for (int32_t channel = 0; channel < kNodeChannels; ++channel) {
            WriteLastSlice<kFilter>(work, field, n, channel, scratch[static_cast<size_t>(channel)]);
        }
        return;
    }
    Scratch scratch(space, n);
    for (int32_t channel = 0; channel < kNodeChannels; ++channel) {
        for (int32_t c = 0; c < n; ++c) {
            for (int32_t m = 0; m < n; ++m) {
                FilterPlane<kFilter>(work, field, n, channel, c, m, scratch);
            }
        }
        WriteLastSlice<kFilter>(work, field, n, channel, scratch);
    }
}

template <typename Field>
void FilterChannels(AdjustWork* work, Filter filter, const Field& field, int32_t n) {
    // A one-point grid's block is its node alone: either filter gives every value back.
    if (n == 1) {
        for (int32_t channel = 0; channel < kNodeChannels; ++channel) {
            std::array<int32_t, 1> value{};
            field.LoadPlane(channel, 0, 0, value);
            if (filter == Filter::kPlainMean && !Corrected(work->deltaGrid.At(0, 0, 0, 0))) {
                value[0] = kLeave;
            }
            field.StorePlane(channel, 0, value);
        }
        return;
    }
    if (filter == Filter::kWeighted) {
        FilterChannels<Filter::kWeighted>(work, field, n);
    } else {
        FilterChannels<Filter::kPlainMean>(work, field, n);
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

int32_t SmoothCorrection(AdjustWork* work, SmoothingFilter filter, bool keepPaperNode,
                         DeltaUnit unit) {
    LutTableEditor table = CurrentTable(work);
    const int32_t n = table.GridPoints();
    if (n == 0) {
        return 0;
    }
    const ChangeField field(work, table, keepPaperNode, unit);
    if (filter != Filter::kNone) {
        FilterChannels(work, filter, field, n);
        return field.Clamped();
    }
    // The change as it is, a plane at a time.
    const Channel plane(work->smoothingScratch.data(),
                        static_cast<size_t>(n) * static_cast<size_t>(n));
    for (int32_t c = 0; c < n; ++c) {
        for (int32_t m = 0; m < n; ++m) {
            for (int32_t channel = 0; channel < kNodeChannels; ++channel) {
                field.LoadPlane(channel, c, m, plane);
                field.StorePlane(channel, (c * n + m) * n * n, plane);
            }
        }
    }
    return field.Clamped();
}

}  // namespace vellicor
