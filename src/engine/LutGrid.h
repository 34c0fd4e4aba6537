#pragma once
// How the engine sees a device-to-Lab table: a four-dimensional grid of nodes (C, M, Y, K
// in, L, a, b out), one correction per node in the record's deltaGrid, and the operations
// every correction mode shares.
//
// LutTable is the only code that knows how a node is stored (8-bit values, or 16-bit ones
// 256 times finer), how large a grid may be and how an ink value reaches the grid through the
// table's input curves. The corrections work on node indexes and on values in node units
// (L byte 0..255, a and b bytes = a*, b* + 128); the loader has already turned each table's
// own encoding and output curves into these units, and turns them back when it stores.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>

#include "engine/Smoothing.h"
#include "work/AdjustWork.h"
#include "work/TableEvaluator.h"

namespace vellicor {

inline constexpr int32_t kNodeChannels = 3;    // L, a, b
inline constexpr int32_t kNodeValueMax = 255;  // largest value of one node channel
inline constexpr int32_t kTableInputs = 4;     // C, M, Y, K
inline constexpr int32_t kMaxTableNodes =
    kMaxGridPoints * kMaxGridPoints * kMaxGridPoints * kMaxGridPoints;
inline constexpr int32_t kEngineMaxGridPoints = kLargestGridPoints;
// Stored values of a 16-bit table are this many times finer than node units.
inline constexpr int32_t kWideValueScale = 256;
// Steps per node unit of fine deltas: those of the finest table.
inline constexpr int32_t kFineDeltaScale = kWideValueScale;

static_assert(kMaxTableNodes * kNodeChannels <= kClutCapacity,
              "a small table must fit the capacity sized for it");

struct NodeLab {
    int32_t l = 0;
    int32_t a = 0;
    int32_t b = 0;
};

// A node colour in node units, with the fraction a 16-bit table keeps.
struct NodeColour {
    double l = 0;
    double a = 0;
    double b = 0;
};

// Where one ink value falls on a grid axis: between point `cell` and the next, `fraction`
// of the way.
struct GridPosition {
    int32_t cell = 0;
    double fraction = 0.0;
};

// A view of one slot's table. A slot whose shape the engine cannot hold (other than 4 inputs
// and 3 outputs, a grid outside 1..kEngineMaxGridPoints, fewer bytes than its grid needs, or
// a table whose data another slot holds) shows no nodes at all, so no walk ever reaches past
// the slot's bytes.
template <typename Slot>
class LutTable {
  public:
    // A null slot is a table without nodes.
    explicit LutTable(Slot* slot)
        : slot_(slot), n_(UsableGridPoints(slot)), wide_(n_ > 0 && slot->valueBytes == 2) {}

    int32_t GridPoints() const { return n_; }
    int32_t NodeCount() const { return n_ * n_ * n_ * n_; }
    int32_t NodeIndex(int32_t c, int32_t m, int32_t y, int32_t k) const {
        return ((c * n_ + m) * n_ + y) * n_ + k;
    }

    // Stored values are node units times Scale().
    int32_t Scale() const { return wide_ ? kWideValueScale : 1; }
    int32_t Stored(int32_t node, int32_t channel) const {
        const size_t i = static_cast<size_t>(node * kNodeChannels + channel);
        if (wide_) {
            return (int32_t{slot_->clut[2 * i]} << 8) | slot_->clut[2 * i + 1];
        }
        return slot_->clut[i];
    }
    // The nearest value the table encodes.
    int32_t Clamped(int32_t channel, int64_t value) const {
        const size_t c = static_cast<size_t>(channel);
        const int64_t low = slot_->valueMin[c];
        const int64_t high = slot_->valueMax[c];
        return static_cast<int32_t>(value < low ? low : (value > high ? high : value));
    }
    // What the table encodes of a channel, in stored units.
    int32_t ValueMin(int32_t channel) const {
        return slot_->valueMin[static_cast<size_t>(channel)];
    }
    int32_t ValueMax(int32_t channel) const {
        return slot_->valueMax[static_cast<size_t>(channel)];
    }
    // Values outside what the table encodes are clamped, never wrapped.
    void SetStored(int32_t node, int32_t channel, int64_t value) requires(!std::is_const_v<Slot>) {
        const int32_t v = Clamped(channel, value);
        const size_t i = static_cast<size_t>(node * kNodeChannels + channel);
        if (wide_) {
            slot_->clut[2 * i] = static_cast<uint8_t>(v >> 8);
            slot_->clut[2 * i + 1] = static_cast<uint8_t>(v);
        } else {
            slot_->clut[i] = static_cast<uint8_t>(v);
        }
    }

    // `out.size()` values of one channel, from node `first` on: the row form of Stored, for
    // the passes that walk a table a row at a time.
    void LoadStored(int32_t first, int32_t channel, std::span<int32_t> out) const {
        const size_t count = out.size();
        if (wide_) {
            const uint8_t* at =
                slot_->clut.data() + 2 * static_cast<size_t>(first * kNodeChannels + channel);
            for (size_t i = 0; i < count; ++i, at += 2 * kNodeChannels) {
                out[i] = (int32_t{at[0]} << 8) | at[1];
            }
            return;
        }
        const uint8_t* at =
            slot_->clut.data() + static_cast<size_t>(first * kNodeChannels + channel);
        for (size_t i = 0; i < count; ++i, at += kNodeChannels) {
            out[i] = at[0];
        }
    }
    // `visit(i, stored)` for the `count` nodes from `first` on, in order: the row form of Stored
    // for passes that carry state from node to node.
    template <typename Visit>
    void VisitStored(int32_t first, int32_t channel, int32_t count, Visit&& visit) const {
        if (wide_) {
            const uint8_t* at =
                slot_->clut.data() + 2 * static_cast<size_t>(first * kNodeChannels + channel);
            for (int32_t i = 0; i < count; ++i, at += 2 * kNodeChannels) {
                visit(i, (int32_t{at[0]} << 8) | at[1]);
            }
            return;
        }
        const uint8_t* at =
            slot_->clut.data() + static_cast<size_t>(first * kNodeChannels + channel);
        for (int32_t i = 0; i < count; ++i, at += kNodeChannels) {
            visit(i, int32_t{at[0]});
        }
    }
    // The row form of SetStored: for the `count` nodes from `first` on, `next(i, stored, &value)`
    // is told the node's stored value of `channel` and returns whether it sets `value` (clamped
    // as SetStored clamps) in its place.
    template <typename Next>
    void UpdateStored(int32_t first, int32_t channel, int32_t count,
                      Next&& next) requires(!std::is_const_v<Slot>) {
        // Held in locals: the byte stores below may alias anything, the members included.
        const int64_t low = slot_->valueMin[static_cast<size_t>(channel)];
        const int64_t high = slot_->valueMax[static_cast<size_t>(channel)];
        const auto clamp = [low, high](int64_t v) {
            return static_cast<int32_t>(v < low ? low : (v > high ? high : v));
        };
        // A node left as it is gets its own value again: stored unconditionally, the loop has
        // no branch that follows the data.
        if (wide_) {
            uint8_t* at =
                slot_->clut.data() + 2 * static_cast<size_t>(first * kNodeChannels + channel);
            for (int32_t i = 0; i < count; ++i, at += 2 * kNodeChannels) {
                const int32_t was = (int32_t{at[0]} << 8) | at[1];
                int64_t value = 0;
                const bool set = next(i, was, &value);
                const int32_t v = set ? clamp(value) : was;
                at[0] = static_cast<uint8_t>(v >> 8);
                at[1] = static_cast<uint8_t>(v);
            }
            return;
        }
        uint8_t* at = slot_->clut.data() + static_cast<size_t>(first * kNodeChannels + channel);
        for (int32_t i = 0; i < count; ++i, at += kNodeChannels) {
            const int32_t was = at[0];
            int64_t value = 0;
            const bool set = next(i, was, &value);
            at[0] = static_cast<uint8_t>(set ? clamp(value) : was);
        }
    }

    // The value in node units, rounded to the nearest: what an 8-bit table would hold.
    int32_t Value(int32_t node, int32_t channel) const {
        if (!wide_) {
            return Stored(node, channel);
        }
        const int32_t v = (Stored(node, channel) + kWideValueScale / 2) / kWideValueScale;
        return v > kNodeValueMax ? kNodeValueMax : v;
    }
    // The row form of Value.
    void LoadValues(int32_t first, int32_t channel, std::span<int32_t> out) const {
        LoadStored(first, channel, out);
        if (!wide_) {
            return;
        }
        for (int32_t& v : out) {
            v = std::min((v + kWideValueScale / 2) / kWideValueScale, kNodeValueMax);
        }
    }
    NodeLab Node(int32_t node) const {
        return NodeLab{Value(node, 0), Value(node, 1), Value(node, 2)};
    }
    NodeColour Colour(int32_t node) const {
        const double scale = Scale();
        return NodeColour{Stored(node, 0) / scale, Stored(node, 1) / scale,
                          Stored(node, 2) / scale};
    }
    void SetValue(int32_t node, int32_t channel, int32_t value) requires(!std::is_const_v<Slot>) {
        const int32_t clamped = value < 0 ? 0 : (value > kNodeValueMax ? kNodeValueMax : value);
        SetStored(node, channel, int64_t{clamped} * Scale());
    }

    // Places an ink percentage (0..100) on the grid through the table's input curve for that
    // input, exactly, as the table evaluator's whole-percent input stage does.
    GridPosition InputPosition(int32_t input, int32_t percent) const {
        if (n_ < 1) {
            return GridPosition{};
        }
        const AxisPlace place = PlaceWholePercent(slot_->inputTables[static_cast<size_t>(input)],
                                                  int64_t{slot_->inputTableMax}, n_, percent);
        return GridPosition{place.cell, place.fraction};
    }

  private:
    static int32_t UsableGridPoints(const LutSlot* slot) {
        if (slot == nullptr) {
            return 0;
        }
        const int32_t n = slot->gridPoints;
        if (slot->inputChannels != kTableInputs || slot->outputChannels != kNodeChannels || n < 1 ||
            n > kEngineMaxGridPoints || slot->sharedWith >= 0 ||
            (slot->valueBytes != 1 && slot->valueBytes != 2) || slot->inputTableMax < 1) {
            return 0;
        }
        const uint64_t points = static_cast<uint64_t>(n);
        const uint64_t bytes = points * points * points * points * kNodeChannels *
                               static_cast<uint64_t>(slot->valueBytes);
        if (slot->clut.size() < bytes) {
            return 0;
        }
        for (const auto& curve : slot->inputTables) {
            if (curve.size() < 2) {
                return 0;
            }
        }
        return n;
    }

    Slot* slot_;
    int32_t n_;
    bool wide_;
};

using LutTableView = LutTable<const LutSlot>;
using LutTableEditor = LutTable<LutSlot>;

// The table `currentTable` names; a value outside the record's slots, or a table larger than
// the record's deltaGrid or smoothing space, gives a table without nodes.
LutTableView CurrentTable(const AdjustWork* work);
LutTableEditor CurrentTable(AdjustWork* work);

struct GridNode {
    int32_t c = 0;
    int32_t m = 0;
    int32_t y = 0;
    int32_t k = 0;
    int32_t index = 0;  // position in CLUT order
};

// Visits the nodes of an n-point grid in CLUT order: C slowest, K fastest.
template <typename Visit>
void ForEachNode(int32_t n, Visit&& visit) {
    GridNode node;
    for (node.c = 0; node.c < n; ++node.c) {
        for (node.m = 0; node.m < n; ++node.m) {
            for (node.y = 0; node.y < n; ++node.y) {
                for (node.k = 0; node.k < n; ++node.k) {
                    visit(static_cast<const GridNode&>(node));
                    ++node.index;
                }
            }
        }
    }
}

inline NodeDelta& DeltaAt(AdjustWork* work, const GridNode& node) {
    return work->deltaGrid.At(node.c, node.m, node.y, node.k);
}
inline const NodeDelta& DeltaAt(const AdjustWork* work, const GridNode& node) {
    return work->deltaGrid.At(node.c, node.m, node.y, node.k);
}

// Grid points per axis of the current table; 0 when the engine cannot hold that table.
int32_t TableGridPoints(const AdjustWork* work);
// Zeroes every node delta with all indexes below n (and inside the record's grid).
void ClearDeltas(AdjustWork* work, int32_t n);
// Keep Lightness: zeroes dL over the current table, leaves da and db (ApplyDeltas calls it
// when the preference is set). Returns 0.
int32_t ClearLightnessDeltas(AdjustWork* work);
// Change of the L byte of a node at lByte on a power curve over the band [low, high]:
// trunc(255 x (t^gamma - t)), t = (lByte - low) / (high - low). The result is limited to
// -255..255, so an exponent that is not finite there still gives a bounded change.
int32_t LightnessCurveDelta(float high, float low, int32_t lByte, float gamma);
// The correction the quick and the accurate mode share, on the node scale: one a/b shift for
// the nodes whose L byte lies in [chromaLow, chromaHigh], a lightness curve with exponent
// `gamma` for those in [lightLow, lightHigh].
struct BandParameters {
    float gamma = 1.0f;
    float deltaA = 0.0f;  // node units
    float deltaB = 0.0f;
    int32_t chromaLow = 0;
    int32_t chromaHigh = 0;
    int32_t lightLow = 0;
    int32_t lightHigh = 0;
};

// How a mode's a*/b* shift is expressed: in node units already, or in percent of the node
// scale, as the bands are.
enum class ShiftUnit { kNode, kPercent };

// What a mode asks for: its shift, its band ends in percent of L* and its exponent.
struct BandRequest {
    float shiftA = 0.0f;
    float shiftB = 0.0f;
    ShiftUnit shiftUnit = ShiftUnit::kNode;
    float chromaHigh = 0.0f;
    float chromaLow = 0.0f;
    float lightHigh = 0.0f;
    float lightLow = 0.0f;
    float gamma = 1.0f;
};

// The request on the node scale, or nothing when a shift component or a chroma band end lies
// outside -100..100, a light band end outside 0..100, or the exponent is not a positive
// number (NaN fails every check).
std::optional<BandParameters> CheckBand(const BandRequest& request);
// Sets every delta of the current table's nodes to the band correction: a node outside both
// bands gets none, so no clearing is needed first.
void BandSweep(AdjustWork* work, const BandParameters& band);
// The unit a correction's deltas are in.
enum class DeltaUnit {
    kNode,  // one step per node unit
    kFine,  // kFineDeltaScale steps per node unit, so that a 16-bit table keeps a fit's fractions
};

// How ApplyDeltas reads and smooths a correction's deltas: facts of the correction's mode,
// which the caller passes in.
struct DeltaRules {
    DeltaUnit unit = DeltaUnit::kNode;
    SmoothingFilter smoothing = SmoothingFilter::kNone;
};

// Adds deltaGrid, in `rules.unit`, into the current table: Keep Lightness and Keep Paper White
// (the one place either preference is applied, whatever the mode), clamping, counted in
// clampedNodes, then smoothing with `rules.smoothing` when chosen: of the corrected table where
// the slot smooths its whole table, otherwise of the change alone (SmoothCorrection; deltaGrid
// then holds the change). Returns 0.
int32_t ApplyDeltas(AdjustWork* work, const DeltaRules& rules);

// The clamping of a correction smoothed over its change, one plane of nodes (those of cyan
// index c and magenta index m) at a time, so that the smoothing takes each plane's changes
// while they are still in cache: every delta of the plane, in `unit`, becomes the change its
// node of the current table can take, in stored units. Returns how many of the plane's nodes
// asked for more than the table encodes in some channel.
int32_t TakeChanges(AdjustWork* work, DeltaUnit unit, int32_t c, int32_t m);

// A fine delta (kFineDeltaScale steps per node unit) in the stored units of a table whose
// values are `scale` times finer than node units (1 or kWideValueScale).
int64_t FineDeltaToStored(int32_t delta, int64_t scale);

// A band end in percent as a value on the node scale 0..255: the product is rounded to
// float32 before it is truncated, so 66.6 % lands on 169 and 33.3 % on 84.
int32_t PercentToNodeScale(float percent);

}  // namespace vellicor
