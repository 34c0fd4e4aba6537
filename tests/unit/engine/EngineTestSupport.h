#pragma once
// Small builders for the engine tests: a work record on the heap and tables filled in memory.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/LutGrid.h"
#include "work/AdjustWork.h"

namespace vellicor::test {

// A fresh record whose slots, deltas and smoothing space have room for an 11-point 8-bit table
// each, as a load would size them, so that tables filled in place can be corrected.
inline std::unique_ptr<AdjustWork> NewWork() {
    auto work = std::make_unique<AdjustWork>();
    InitAdjustWork(work.get());
    for (LutSlot& slot : work->lutSlots) {
        slot.clut.resize(kClutCapacity);
    }
    work->smoothingScratch.resize(kSmoothingArrays * kMaxGridPoints * kMaxGridPoints *
                                  kMaxGridPoints);
    work->deltaGrid.Reserve(kMaxGridPoints);
    return work;
}

// Gives table `table` the shape of a CMYK -> Lab lut8 with n points, identity input curves,
// and every node the colour colourOf(c, m, y, k) returns.
template <typename ColourOf>
void FillTable(AdjustWork* work, int32_t table, int32_t n, ColourOf colourOf) {
    LutSlot& slot = work->lutSlots[static_cast<size_t>(table)];
    slot.inputChannels = 4;
    slot.outputChannels = 3;
    slot.gridPoints = n;
    SetIdentityInputTables(&slot);
    LutTableEditor editor(&slot);
    ForEachNode(n, [&](const GridNode& node) {
        const NodeLab lab = colourOf(node.c, node.m, node.y, node.k);
        editor.SetValue(node.index, 0, lab.l);
        editor.SetValue(node.index, 1, lab.a);
        editor.SetValue(node.index, 2, lab.b);
    });
}

inline void FillUniformTable(AdjustWork* work, int32_t table, int32_t n, NodeLab lab) {
    FillTable(work, table, n, [lab](int32_t, int32_t, int32_t, int32_t) { return lab; });
}

inline NodeLab NodeOf(const AdjustWork* work, int32_t table, int32_t c, int32_t m, int32_t y,
                      int32_t k) {
    const LutTableView view(&work->lutSlots[static_cast<size_t>(table)]);
    return view.Node(view.NodeIndex(c, m, y, k));
}

// A plausible printer: each ink darkens and pulls a*/b* toward its own hue.
inline NodeLab PrinterLikeColour(int32_t n, int32_t c, int32_t m, int32_t y, int32_t k) {
    const double span = n > 1 ? n - 1 : 1;
    const double fc = c / span;
    const double fm = m / span;
    const double fy = y / span;
    const double fk = k / span;
    const double light =
        240.0 * (1.0 - 0.45 * fc) * (1.0 - 0.5 * fm) * (1.0 - 0.1 * fy) * (1.0 - 0.85 * fk) + 8.0;
    const double ink = 1.0 - 0.8 * fk;
    const double a = 128.0 + ink * (-40.0 * fc + 70.0 * fm - 8.0 * fy);
    const double b = 128.0 + ink * (-45.0 * fc - 20.0 * fm + 85.0 * fy);
    return NodeLab{static_cast<int32_t>(light), static_cast<int32_t>(a), static_cast<int32_t>(b)};
}

using NodeValues = std::array<int32_t, 3>;

// Smoothing of the change alone written out term by term, the oracle of the fast filters: each
// changed node (every node, weighted) moves from `before` by the mean of its own and its
// neighbours' changes within one step on every axis, weighted 32 for itself and 4 - the steps
// for the others (or 1 each, the plain mean), truncated toward zero and kept within 0..max;
// the paper node stays where Keep Paper White holds it.
inline std::vector<NodeValues> SmoothedChangeByTerms(int32_t n,
                                                     const std::vector<NodeValues>& before,
                                                     const std::vector<NodeValues>& change,
                                                     bool weighted, bool keepPaper, int32_t max) {
    std::vector<NodeValues> expected = before;
    ForEachNode(n, [&](const GridNode& node) {
        const NodeValues& own = change[static_cast<size_t>(node.index)];
        const bool unchanged = own[0] == 0 && own[1] == 0 && own[2] == 0;
        if ((!weighted && unchanged) || (keepPaper && node.index == 0)) {
            return;
        }
        int64_t sum[3] = {0, 0, 0};
        int64_t total = 0;
        ForEachNode(n, [&](const GridNode& other) {
            const int dc = std::abs(other.c - node.c), dm = std::abs(other.m - node.m),
                      dy = std::abs(other.y - node.y), dk = std::abs(other.k - node.k);
            if (dc > 1 || dm > 1 || dy > 1 || dk > 1) {
                return;
            }
            const int off = dc + dm + dy + dk;
            const int w = !weighted ? 1 : (off == 0 ? 32 : 4 - off);
            for (size_t ch = 0; ch < 3; ++ch) {
                sum[ch] += w * change[static_cast<size_t>(other.index)][ch];
            }
            total += w;
        });
        NodeValues& e = expected[static_cast<size_t>(node.index)];
        for (size_t ch = 0; ch < 3; ++ch) {
            e[ch] = static_cast<int32_t>(std::clamp<int64_t>(e[ch] + sum[ch] / total, 0, max));
        }
    });
    return expected;
}

}  // namespace vellicor::test
