#include "engine/Smoothing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/LutGrid.h"

namespace vellicor {
namespace {

using test::FillTable;
using test::FillUniformTable;
using test::NewWork;
using test::NodeOf;
using test::NodeValues;
using test::PrinterLikeColour;
using test::SmoothedChangeByTerms;

// The filters written out term by term over the 3 x 3 x 3 x 3 block, as the oracle for the
// engine's faster form.
std::vector<NodeLab> ReferenceSmooth(const AdjustWork* work, bool weighted) {
    const LutTableView table = CurrentTable(work);
    const int32_t n = table.GridPoints();
    // Results go to a separate list and the table is only read, so no average ever includes a node
    // that is already smoothed.
    std::vector<NodeLab> out(static_cast<size_t>(table.NodeCount()));
    ForEachNode(n, [&](const GridNode& node) {
        const NodeDelta& d = DeltaAt(work, node);
        // The mean filter leaves a node without a correction as it is. The reserved field does not
        // count as a correction, and the weighted filter does not look at deltas.
        if (!weighted && d.dL == 0 && d.da == 0 && d.db == 0) {
            out[static_cast<size_t>(node.index)] = table.Node(node.index);
            return;
        }
        int64_t s[3] = {0, 0, 0};
        int64_t total = 0;
        for (int dc = -1; dc <= 1; ++dc) {
            for (int dm = -1; dm <= 1; ++dm) {
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dk = -1; dk <= 1; ++dk) {
                        const int c = node.c + dc, m = node.m + dm, y = node.y + dy,
                                  k = node.k + dk;
                        // Neighbours outside the grid are dropped and not mirrored or repeated.
                        // The divisor shrinks with them: the mean uses 81 nodes inside, 54 on one
                        // border and 16 in a corner.
                        if (c < 0 || m < 0 || y < 0 || k < 0 || c >= n || m >= n || y >= n ||
                            k >= n) {
                            continue;
                        }
                        const int off = std::abs(dc) + std::abs(dm) + std::abs(dy) + std::abs(dk);
                        // The weight falls with the number of inks that differ: 32 for the node
                        // itself, then 3, 2, 1 and 0. Inside the grid that makes 32 + 8 x 3 + 24 x
                        // 2 + 32 x 1 = 136. The node itself always takes part, so the total cannot
                        // be zero.
                        const int w = !weighted ? 1 : (off == 0 ? 32 : 4 - off);
                        const NodeLab v = table.Node(table.NodeIndex(c, m, y, k));
                        s[0] += w * v.l;
                        s[1] += w * v.a;
                        s[2] += w * v.b;
                        total += w;
                    }
                }
            }
        }
        // Integer division cuts the fraction off, and the engine has to match this to the byte.
        out[static_cast<size_t>(node.index)] =
            NodeLab{static_cast<int32_t>(s[0] / total), static_cast<int32_t>(s[1] / total),
                    static_cast<int32_t>(s[2] / total)};
    });
    return out;
}

void ExpectTable(const AdjustWork* work, const std::vector<NodeLab>& expected) {
    const LutTableView table = CurrentTable(work);
    ASSERT_EQ(static_cast<size_t>(table.NodeCount()), expected.size());
    int32_t wrong = 0;
    for (int32_t i = 0; i < table.NodeCount(); ++i) {
        const NodeLab v = table.Node(i);
        const NodeLab& e = expected[static_cast<size_t>(i)];
        if (v.l != e.l || v.a != e.a || v.b != e.b) {
            // Prints the first five differences only, since a broken filter could report thousands
            // of nodes; the total is checked at the end.
            if (++wrong <= 5) {
                ADD_FAILURE() << "node " << i << ": " << v.l << "," << v.a << "," << v.b
                              << " expected " << e.l << "," << e.a << "," << e.b;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// The smoothing space exactly as loading an n-point table sizes it: too small for the
// channels of a small grid to be filtered together, so they are filtered one after another.
void TightenSmoothingSpace(AdjustWork* work, int32_t n) {
    const size_t slice = static_cast<size_t>(n) * static_cast<size_t>(n) * static_cast<size_t>(n);
    work->smoothingScratch.assign(kSmoothingArrays * slice, -1);
}

TEST(SmoothTable, AgreesWithTheTermByTermFiltersOnRandomTables) {
    std::mt19937 random(12345);
    std::uniform_int_distribution<int32_t> byte(0, 255);
    std::bernoulli_distribution corrected(0.3);
    for (const int32_t n : {1, 2, 3, 4, 7, 9, 11}) {
        for (const auto& [weighted, tight] : {std::pair{true, false}, std::pair{false, false},
                                              std::pair{true, true}, std::pair{false, true}}) {
            SCOPED_TRACE(testing::Message() << "n " << n << (weighted ? " weighted" : " mean")
                                            << (tight ? ", space as loading sizes it" : ""));
            auto work = NewWork();
            if (tight) {
                TightenSmoothingSpace(work.get(), n);
            }
            FillTable(work.get(), 1, n, [&](int32_t, int32_t, int32_t, int32_t) {
                return NodeLab{byte(random), byte(random), byte(random)};
            });
            work->currentTable = 1;
            ForEachNode(n, [&](const GridNode& node) {
                if (corrected(random)) {
                    DeltaAt(work.get(), node).da = 1;
                }
            });
            const std::vector<NodeLab> expected = ReferenceSmooth(work.get(), weighted);
            SmoothTable(work.get(),
                        weighted ? SmoothingFilter::kWeighted : SmoothingFilter::kPlainMean);
            ExpectTable(work.get(), expected);
        }
    }
}

TEST(SmoothTable, UniformTableIsUnchangedByEitherFilter) {
    for (const SmoothingFilter filter : {SmoothingFilter::kWeighted, SmoothingFilter::kPlainMean}) {
        auto work = NewWork();
        FillUniformTable(work.get(), 0, 11, {137, 90, 201});
        work->currentTable = 0;
        ForEachNode(11, [&](const GridNode& node) { DeltaAt(work.get(), node).dL = 3; });
        SmoothTable(work.get(), filter);
        ExpectTable(work.get(), std::vector<NodeLab>(14641, NodeLab{137, 90, 201}));
    }
}

TEST(SmoothTable, WeightedFilterAtTheCornerAndInTheInterior) {
    auto work = NewWork();
    // Corner (0,0,0,0) holds 0, the far corner of its block (1,1,1,1) 255, everything else
    // 60: weights 32, 4 x 3, 6 x 2, 4 x 1 and 0 give (28 x 60) / 60 = 28.
    FillTable(work.get(), 0, 3, [](int32_t c, int32_t m, int32_t y, int32_t k) {
        if (c + m + y + k == 0) {
            return NodeLab{0, 0, 0};
        }
        if (c == 1 && m == 1 && y == 1 && k == 1) {
            return NodeLab{101, 101, 255};
        }
        return NodeLab{60, 60, 60};
    });
    work->currentTable = 0;
    SmoothTable(work.get(), SmoothingFilter::kWeighted);
    EXPECT_EQ(NodeOf(work.get(), 0, 0, 0, 0, 0).b, 28);
    // The interior node (value 101 for L and a here) with neighbours of 60: (32 x 101 +
    // 104 x 60) / 136.
    EXPECT_EQ(NodeOf(work.get(), 0, 1, 1, 1, 1).l, (32 * 101 + 104 * 60) / 136);

    // Interior 100 among 101s: 13704 / 136 truncates to 100.
    FillTable(work.get(), 0, 3, [](int32_t c, int32_t m, int32_t y, int32_t k) {
        const bool centre = c == 1 && m == 1 && y == 1 && k == 1;
        return NodeLab{centre ? 100 : 101, 101, 101};
    });
    SmoothTable(work.get(), SmoothingFilter::kWeighted);
    EXPECT_EQ(NodeOf(work.get(), 0, 1, 1, 1, 1).l, 100);
}

TEST(SmoothTable, SinglePointGridIsUnchanged) {
    auto work = NewWork();
    FillUniformTable(work.get(), 0, 1, {17, 200, 3});
    work->currentTable = 0;
    SmoothTable(work.get(), SmoothingFilter::kWeighted);
    const NodeLab v = NodeOf(work.get(), 0, 0, 0, 0, 0);
    EXPECT_EQ(v.l, 17);
    EXPECT_EQ(v.a, 200);
    EXPECT_EQ(v.b, 3);
}

// A table with one bright node in a dark field: any filter that runs changes it.
std::unique_ptr<AdjustWork> SpikedWork() {
    auto work = NewWork();
    FillTable(work.get(), 0, 3, [](int32_t c, int32_t m, int32_t y, int32_t k) {
        return NodeLab{c == 1 && m == 1 && y == 1 && k == 1 ? 200 : 10, 128, 128};
    });
    work->currentTable = 0;
    work->deltaGrid.At(1, 1, 1, 1).dL = 5;
    return work;
}

TEST(SmoothTable, EveryFilterButNoneChangesTheSpike) {
    const struct {
        SmoothingFilter filter;
        bool smooths;
    } cases[] = {
        {SmoothingFilter::kNone, false},
        {SmoothingFilter::kWeighted, true},
        {SmoothingFilter::kPlainMean, true},
    };
    for (const auto& c : cases) {
        auto work = SpikedWork();
        SmoothTable(work.get(), c.filter);
        EXPECT_EQ(NodeOf(work.get(), 0, 1, 1, 1, 1).l != 200, c.smooths)
            << static_cast<int>(c.filter);
    }
}

TEST(SmoothTable, SpotFilterTouchesOnlyCorrectedNodes) {
    auto work = SpikedWork();
    // The spike's neighbour carries a change; the spike itself does not.
    work->deltaGrid.At(1, 1, 1, 1) = NodeDelta{};
    work->deltaGrid.At(1, 1, 1, 2).db = -1;
    SmoothTable(work.get(), SmoothingFilter::kPlainMean);
    EXPECT_EQ(NodeOf(work.get(), 0, 1, 1, 1, 1).l, 200);
    // (200 + 53 x 10) / 54: the border node's block has 3 x 3 x 3 x 2 nodes.
    EXPECT_EQ(NodeOf(work.get(), 0, 1, 1, 1, 2).l, (200 + 53 * 10) / 54);
    EXPECT_EQ(NodeOf(work.get(), 0, 1, 1, 2, 2).l, 10);
}

TEST(ApplyDeltas, PaperWhiteIsKeptFromTheCorrectionButStillSmoothed) {
    auto work = NewWork();
    work->keepPaperWhite = 1;
    work->applySmoothing = 1;
    FillTable(work.get(), 0, 3, [](int32_t c, int32_t m, int32_t y, int32_t k) {
        return NodeLab{c + m + y + k == 0 ? 250 : 100, 128, 128};
    });
    work->currentTable = 0;
    ClearDeltas(work.get(), 3);
    work->deltaGrid.At(0, 0, 0, 0).dL = -50;
    ApplyDeltas(work.get(), {.smoothing = SmoothingFilter::kWeighted});
    // Not 200 (the correction) and not 250 (unsmoothed): (32 x 250 + 28 x 100) / 60.
    EXPECT_EQ(NodeOf(work.get(), 0, 0, 0, 0, 0).l, (32 * 250 + 28 * 100) / 60);
}

TEST(ApplyDeltas, SpotModeWithKeptPaperWhiteLeavesItAlone) {
    auto work = NewWork();
    work->keepPaperWhite = 1;
    work->applySmoothing = 1;
    FillTable(work.get(), 0, 3, [](int32_t c, int32_t m, int32_t y, int32_t k) {
        return NodeLab{c + m + y + k == 0 ? 250 : 100, 128, 128};
    });
    work->currentTable = 0;
    ClearDeltas(work.get(), 3);
    work->deltaGrid.At(0, 0, 0, 0) = NodeDelta{-50, 2, 2};
    ApplyDeltas(work.get(), {.smoothing = SmoothingFilter::kPlainMean});
    EXPECT_EQ(NodeOf(work.get(), 0, 0, 0, 0, 0).l, 250);
}

// Outside the small 8-bit world the filters run over the change, clamped to what the table
// encodes, and the table keeps its own curvature: the term-by-term filter of the changes,
// added to the random table, is the oracle.
TEST(ApplyDeltas, TablesOutsideTheSmallWorldSmoothTheirChangeAlone) {
    std::mt19937 random(271828);
    std::uniform_int_distribution<int32_t> byte(0, 255);
    std::uniform_int_distribution<int32_t> step(-40, 40);
    std::bernoulli_distribution corrected(0.2);
    // Grids from one point up: the smallest have no interior, or no plane between two others.
    const struct {
        int32_t n;
        bool weighted;
        int32_t keepPaper;
        bool tight = false;  // the smoothing space as loading sizes it
    } cases[] = {{5, true, 0},        {5, true, 1},       {5, false, 0},      {5, false, 1},
                 {1, true, 0},        {1, false, 0},      {2, true, 1},       {2, false, 0},
                 {3, true, 0},        {4, false, 1},      {6, true, 1},       {5, true, 1, true},
                 {5, false, 0, true}, {2, true, 0, true}, {7, false, 1, true}};
    for (const auto& c : cases) {
        const int32_t n = c.n;
        const bool weighted = c.weighted;
        const int32_t keepPaper = c.keepPaper;
        SCOPED_TRACE(testing::Message() << "n " << n << (weighted ? " weighted" : " mean")
                                        << " paper " << keepPaper << (c.tight ? " tight" : ""));
        auto work = NewWork();
        if (c.tight) {
            TightenSmoothingSpace(work.get(), n);
        }
        FillTable(work.get(), 0, n, [&](int32_t, int32_t, int32_t, int32_t) {
            return NodeLab{byte(random), byte(random), byte(random)};
        });
        work->lutSlots[0].smoothWholeTable = false;
        work->currentTable = 0;
        work->applySmoothing = 1;
        work->keepPaperWhite = keepPaper;
        ClearDeltas(work.get(), n);
        ForEachNode(n, [&](const GridNode& node) {
            if (corrected(random) || node.index == 0) {
                DeltaAt(work.get(), node) = NodeDelta{step(random), step(random), 200};
            }
        });
        if (keepPaper == 1) {
            work->deltaGrid.At(0, 0, 0, 0) = NodeDelta{};
        }
        const LutTableView table(&work->lutSlots[0]);
        std::vector<NodeLab> before(static_cast<size_t>(table.NodeCount()));
        std::vector<std::array<int32_t, 3>> change(before.size());
        ForEachNode(n, [&](const GridNode& node) {
            const NodeLab v = table.Node(node.index);
            const NodeDelta& d = DeltaAt(work.get(), node);
            before[static_cast<size_t>(node.index)] = v;
            change[static_cast<size_t>(node.index)] = {std::clamp(v.l + d.dL, 0, 255) - v.l,
                                                       std::clamp(v.a + d.da, 0, 255) - v.a,
                                                       std::clamp(v.b + d.db, 0, 255) - v.b};
        });
        std::vector<NodeValues> values(before.size());
        for (size_t i = 0; i < before.size(); ++i) {
            values[i] = {before[i].l, before[i].a, before[i].b};
        }
        std::vector<NodeLab> expected;
        for (const NodeValues& v :
             SmoothedChangeByTerms(n, values, change, weighted, keepPaper == 1, 255)) {
            expected.push_back(NodeLab{v[0], v[1], v[2]});
        }
        ApplyDeltas(work.get(), {.smoothing = weighted ? SmoothingFilter::kWeighted
                                                       : SmoothingFilter::kPlainMean});
        ExpectTable(work.get(), expected);
        if (keepPaper == 1) {
            EXPECT_EQ(NodeOf(work.get(), 0, 0, 0, 0, 0).l, before[0].l);
            EXPECT_EQ(NodeOf(work.get(), 0, 0, 0, 0, 0).b, before[0].b);
        }
    }
}

// No change asked, no change made: the filters leave a table outside the small world alone,
// where over the table itself they would flatten its corners.
TEST(ApplyDeltas, ANullCorrectionLeavesATableOutsideTheSmallWorldAlone) {
    for (const SmoothingFilter filter : {SmoothingFilter::kWeighted, SmoothingFilter::kPlainMean}) {
        auto work = NewWork();
        FillTable(work.get(), 0, 4, [](int32_t c, int32_t m, int32_t y, int32_t k) {
            return PrinterLikeColour(4, c, m, y, k);
        });
        work->lutSlots[0].smoothWholeTable = false;
        work->currentTable = 0;
        work->applySmoothing = 1;
        ClearDeltas(work.get(), 4);
        const LutSlot before = work->lutSlots[0];
        ApplyDeltas(work.get(), {.smoothing = filter});
        EXPECT_EQ(work->lutSlots[0].clut, before.clut) << static_cast<int>(filter);
    }
}

// What an earlier table left in the smoothing space is never taken for this table's sums: the
// same correction gives the same table over a space full of leftovers (and, under the
// sanitizer, does no arithmetic on them).
TEST(ApplyDeltas, LeftoversInTheSmoothingSpaceChangeNothing) {
    // Grids of 17 points and more filter a plane in all three channels at once.
    static constexpr int32_t kPoints = 17;
    for (const SmoothingFilter filter : {SmoothingFilter::kWeighted, SmoothingFilter::kPlainMean}) {
        SCOPED_TRACE(static_cast<int>(filter));
        const auto corrected = [&](int32_t leftover) {
            auto work = NewWork();
            EXPECT_TRUE(SizeTableSlot(work.get(), 0, kPoints, 1));
            FillTable(work.get(), 0, kPoints, [](int32_t c, int32_t m, int32_t y, int32_t k) {
                return PrinterLikeColour(kPoints, c, m, y, k);
            });
            work->lutSlots[0].smoothWholeTable = false;
            work->currentTable = 0;
            work->applySmoothing = 1;
            ClearDeltas(work.get(), kPoints);
            work->deltaGrid.At(1, 2, 3, 4) = NodeDelta{9, -7, 5};
            work->deltaGrid.At(0, 5, 9, 16) = NodeDelta{-6, 3, -8};
            std::fill(work->smoothingScratch.begin(), work->smoothingScratch.end(), leftover);
            ApplyDeltas(work.get(), {.smoothing = filter});
            return work->lutSlots[0].clut;
        };
        const std::vector<uint8_t> clean = corrected(0);
        EXPECT_EQ(corrected(INT32_MIN), clean);
        EXPECT_EQ(corrected(INT32_MAX), clean);
    }
}

}  // namespace
}  // namespace vellicor
