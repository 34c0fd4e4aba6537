// Tables of 16-bit precision and grids beyond 11 points, as the engine sees them: values 256
// times finer than node units, changes clamped to what the table encodes, and the record's
// working space grown to the grid.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/LutGrid.h"
#include "engine/Smoothing.h"

namespace vellicor {
namespace {

using test::NewWork;
using test::NodeValues;
using test::SmoothedChangeByTerms;

// Table 0 as a 16-bit table of n points whose every node holds `stored` (256ths of a node
// unit), L limited to [lowL, highL].
void FillWide(AdjustWork* work, int32_t n, std::array<int32_t, 3> stored, int32_t lowL = 0,
              int32_t highL = 255 * 256) {
    ASSERT_TRUE(SizeTableSlot(work, 0, n, 2));
    LutSlot& slot = work->lutSlots[0];
    SetIdentityInputTables(&slot);
    slot.valueMin[0] = lowL;
    slot.valueMax[0] = highL;
    LutTableEditor table(&slot);
    ForEachNode(n, [&](const GridNode& node) {
        for (int32_t ch = 0; ch < 3; ++ch) {
            table.SetStored(node.index, ch, stored[static_cast<size_t>(ch)]);
        }
    });
    work->currentTable = 0;
}

TEST(LutTable, ValuesAreReadInNodeUnitsAndChangedInThem) {
    auto work = NewWork();
    FillWide(work.get(), 3, {100 * 256 + 128, 127 * 256 + 127, 200 * 256});
    const LutTableView view = CurrentTable(static_cast<const AdjustWork*>(work.get()));
    ASSERT_EQ(view.GridPoints(), 3);
    EXPECT_EQ(view.Scale(), 256);
    EXPECT_EQ(view.Value(5, 0), 101);  // 100.5 rounds to the nearest
    EXPECT_EQ(view.Value(5, 1), 127);  // 127.496
    EXPECT_DOUBLE_EQ(view.Colour(5).l, 100.5);
    work->keepPaperWhite = 0;
    ForEachNode(3, [&](const GridNode& node) { DeltaAt(work.get(), node) = {3, -2, 0}; });
    ApplyDeltas(work.get(), {.smoothing = SmoothingFilter::kWeighted});
    EXPECT_EQ(view.Stored(7, 0), 103 * 256 + 128);  // the fraction is kept
    EXPECT_EQ(view.Stored(7, 1), 125 * 256 + 127);
    EXPECT_EQ(view.Stored(7, 2), 200 * 256);
}

TEST(LutTable, ChangesClampToWhatTheTableEncodes) {
    auto work = NewWork();
    // A table whose curves reach L from 20 to 240 node units only.
    FillWide(work.get(), 2, {230 * 256, 250 * 256, 5 * 256}, 20 * 256, 240 * 256);
    work->keepPaperWhite = 0;
    ForEachNode(2, [&](const GridNode& node) { DeltaAt(work.get(), node) = {50, 50, -50}; });
    ApplyDeltas(work.get(), {.smoothing = SmoothingFilter::kWeighted});
    const LutTableView view(&work->lutSlots[0]);
    EXPECT_EQ(view.Stored(1, 0), 240 * 256);
    EXPECT_EQ(view.Stored(1, 1), 0xFFFF);
    EXPECT_EQ(view.Stored(1, 2), 0);
    ForEachNode(2, [&](const GridNode& node) { DeltaAt(work.get(), node) = {-250, 0, 0}; });
    ApplyDeltas(work.get(), {.smoothing = SmoothingFilter::kWeighted});
    EXPECT_EQ(view.Stored(1, 0), 20 * 256);
}

TEST(LutTable, SmoothingAveragesTheFineValues) {
    auto work = NewWork();
    FillWide(work.get(), 3, {100 * 256, 128 * 256, 128 * 256});
    LutTableEditor table = CurrentTable(work.get());
    // The centre node 1/256 higher than its neighbours: (32 x 25601 + 104 x 25600) / 136.
    const int32_t centre = table.NodeIndex(1, 1, 1, 1);
    table.SetStored(centre, 0, 100 * 256 + 136);
    SmoothTable(work.get(), SmoothingFilter::kWeighted);
    EXPECT_EQ(table.Stored(centre, 0), (32 * (25600 + 136) + 104 * 25600) / 136);
    EXPECT_EQ(table.Stored(centre, 1), 128 * 256);
}

TEST(LutTable, LargeGridsGrowTheRecordAndAreWalkedWhole) {
    auto work = NewWork();
    const int32_t n = 26;  // beyond the 11 points a fresh slot holds
    FillWide(work.get(), n, {128 * 256, 128 * 256, 128 * 256});
    EXPECT_EQ(work->deltaGrid.Points(), n);
    EXPECT_EQ(TableGridPoints(work.get()), n);
    ClearDeltas(work.get(), n);
    work->deltaGrid.At(n - 1, n - 1, n - 1, n - 1).da = 4;
    work->keepPaperWhite = 1;
    ApplyDeltas(work.get(), {.smoothing = SmoothingFilter::kWeighted});
    const LutTableView view(&work->lutSlots[0]);
    EXPECT_EQ(view.Value(view.NodeIndex(n - 1, n - 1, n - 1, n - 1), 1), 132);
    EXPECT_EQ(view.Value(view.NodeIndex(n - 1, n - 1, n - 1, n - 2), 1), 128);
}

// The change of a 16-bit table smoothed alone, against the filters written out term by term
// over its stored values: changes as large as the table's whole range, clamped first, give
// sums near the largest the filters form.
TEST(LutTable, AWideTablesChangeIsSmoothedAsTheTermByTermFilters) {
    std::mt19937 random(314159);
    std::uniform_int_distribution<int32_t> value(0, 0xFFFF);
    std::uniform_int_distribution<int32_t> step(-70000, 70000);
    std::bernoulli_distribution corrected(0.4);
    for (const bool weighted : {true, false}) {
        for (const int32_t keepPaper : {0, 1}) {
            SCOPED_TRACE(testing::Message()
                         << (weighted ? "weighted" : "mean") << " paper " << keepPaper);
            const int32_t n = 4;
            auto work = NewWork();
            FillWide(work.get(), n, {0, 0, 0}, 0, 0xFFFF);
            LutSlot& slot = work->lutSlots[0];
            slot.valueMax = {0xFFFF, 0xFFFF, 0xFFFF};
            slot.smoothWholeTable = false;
            work->applySmoothing = 1;
            work->keepPaperWhite = keepPaper;
            LutTableEditor table(&slot);
            std::vector<std::array<int32_t, 3>> before(static_cast<size_t>(table.NodeCount()));
            std::vector<std::array<int32_t, 3>> change(before.size());
            ForEachNode(n, [&](const GridNode& node) {
                NodeDelta& d = DeltaAt(work.get(), node);
                d = NodeDelta{};
                if (corrected(random)) {
                    d = NodeDelta{step(random), step(random), step(random)};
                }
                if (keepPaper == 1 && node.index == 0) {
                    d = NodeDelta{};
                }
                const std::array<int32_t, 3> asked{d.dL, d.da, d.db};
                for (int32_t ch = 0; ch < 3; ++ch) {
                    const int32_t v = value(random);
                    table.SetStored(node.index, ch, v);
                    before[static_cast<size_t>(node.index)][static_cast<size_t>(ch)] = v;
                    change[static_cast<size_t>(node.index)][static_cast<size_t>(ch)] =
                        std::clamp(v + asked[static_cast<size_t>(ch)], 0, 0xFFFF) - v;
                }
            });
            const std::vector<NodeValues> expected =
                SmoothedChangeByTerms(n, before, change, weighted, keepPaper == 1, 0xFFFF);
            ApplyDeltas(work.get(), {.unit = DeltaUnit::kFine,
                                     .smoothing = weighted ? SmoothingFilter::kWeighted
                                                           : SmoothingFilter::kPlainMean});
            int32_t wrong = 0;
            ForEachNode(n, [&](const GridNode& node) {
                for (int32_t ch = 0; ch < 3; ++ch) {
                    const int32_t want =
                        expected[static_cast<size_t>(node.index)][static_cast<size_t>(ch)];
                    if (table.Stored(node.index, ch) != want && ++wrong <= 5) {
                        ADD_FAILURE() << "node " << node.index << " channel " << ch << ": "
                                      << table.Stored(node.index, ch) << ", expected " << want;
                    }
                }
            });
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST(LutTable, TablesLargerThanTheRecordsRoomShowNoNodes) {
    auto work = NewWork();
    FillWide(work.get(), 13, {0, 0, 0});
    // Room taken away, as by a record that never grew for this table.
    std::vector<int32_t>(16).swap(work->smoothingScratch);
    EXPECT_EQ(TableGridPoints(work.get()), 0);
    // A table whose data another slot holds is not walked here either.
    auto shared = NewWork();
    FillWide(shared.get(), 3, {0, 0, 0});
    shared->lutSlots[0].sharedWith = 1;
    EXPECT_EQ(TableGridPoints(shared.get()), 0);
}

}  // namespace
}  // namespace vellicor
