// Colours the proofer cannot reach: with the proofer's profile, dark patches beyond its black
// are recognised before the fit and no longer bend their reachable neighbours.

#include "engine/ChartProoferReach.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/ChartAdjust.h"
#include "engine/ChartAdjustAim.h"
#include "engine/LutGrid.h"
#include "fixtures/ProoferProfiles.h"

namespace vellicor {
namespace {

using Lab3 = std::array<double, 3>;
using Cmyk = std::array<double, 4>;

constexpr int32_t kPoints = 11;
constexpr double kProoferBlack = 30.0;
constexpr std::array<double, 3> kD50 = {0.9642, 1.0, 0.8249};

void FillWideTable(AdjustWork* work) {
    ASSERT_TRUE(SizeTableSlot(work, 0, kPoints, 2));
    LutSlot& slot = work->lutSlots[0];
    SetIdentityInputTables(&slot);
    slot.valueMin = {0, 0, 0};
    slot.valueMax = {65535, 65535, 65535};
    LutTableEditor editor(&slot);
    ForEachNode(kPoints, [&](const GridNode& node) {
        const NodeLab lab = test::PrinterLikeColour(kPoints, node.c, node.m, node.y, node.k);
        editor.SetStored(node.index, 0, int64_t{lab.l} * kWideValueScale);
        editor.SetStored(node.index, 1, int64_t{lab.a} * kWideValueScale);
        editor.SetStored(node.index, 2, int64_t{lab.b} * kWideValueScale);
    });
    work->currentTable = 0;
}

std::vector<Cmyk> Chart(size_t count) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> ink(0, 100);
    std::vector<Cmyk> chart(count);
    for (Cmyk& cmyk : chart) {
        for (double& v : cmyk) {
            v = ink(random);
        }
    }
    return chart;
}

// A proofer that drifts (darker, redder) and cannot go below its own black.
Lab3 Proof(const Lab3& lab) {
    return {std::max(lab[0] - 2.0, kProoferBlack), lab[1] + 2.5, lab[2] - 1.0};
}

// Target: the table; printer: the proof of what `printed` gives.
std::vector<ChartPatch> Measure(const LutSlot& target, const LutSlot& printed,
                                const std::vector<Cmyk>& chart) {
    std::vector<ChartPatch> patches;
    for (const Cmyk& cmyk : chart) {
        patches.push_back({cmyk, TableLabAt(target, cmyk), Proof(TableLabAt(printed, cmyk))});
    }
    return patches;
}

// Mean CIE76 between the target and the proof made through `printed`, over `chart`.
double MeanError(const LutSlot& target, const LutSlot& printed, const std::vector<Cmyk>& chart) {
    double sum = 0;
    for (const Cmyk& cmyk : chart) {
        const Lab3 want = TableLabAt(target, cmyk);
        const Lab3 got = Proof(TableLabAt(printed, cmyk));
        sum += std::hypot(want[0] - got[0], want[1] - got[1], want[2] - got[2]);
    }
    return sum / static_cast<double>(chart.size());
}

// The table corrected from `patches`, as it would be written.
LutSlot Corrected(const std::vector<ChartPatch>& patches) {
    auto work = test::NewWork();
    FillWideTable(work.get());
    work->adjustMode = kModeChart;
    work->keepPaperWhite = 0;
    work->chartPatches = patches;
    EXPECT_EQ(ChartAdjust(work.get()), 0);
    ApplyDeltas(work.get(), {.unit = DeltaUnit::kFine});
    return work->lutSlots[0];
}

TEST(ChartProoferReachTest, UnreachableDarkPatchesNoLongerBendTheirReachableNeighbours) {
    auto work = test::NewWork();
    FillWideTable(work.get());
    const LutSlot table = work->lutSlots[0];
    const std::vector<Cmyk> chart = Chart(1200);
    // The reachable neighbours of the dark patches: a little lighter than the proofer's black.
    std::vector<Cmyk> neighbours;
    size_t unreachable = 0;
    for (const Cmyk& cmyk : chart) {
        const double lightness = TableLabAt(table, cmyk)[0];
        unreachable += lightness < kProoferBlack - 2.0 ? 1 : 0;
        if (lightness > kProoferBlack + 4.0 && lightness < kProoferBlack + 15.0) {
            neighbours.push_back(cmyk);
        }
    }
    ASSERT_GT(unreachable, 100u);
    ASSERT_GT(neighbours.size(), 100u);

    const std::vector<ChartPatch> measured = Measure(table, table, chart);
    std::vector<ChartPatch> bounded = measured;
    const std::vector<uint8_t> proofer = fixtures::SmallGamutProofer(kProoferBlack);
    const int32_t outside = BoundChartAims(proofer, kChartAimAsMeasured, kD50, &bounded);
    EXPECT_GE(outside, static_cast<int32_t>(unreachable));
    EXPECT_LT(outside, static_cast<int32_t>(chart.size()) / 2);
    // Only the printer's reading of an unreachable patch moves, and only by what lies beyond
    // the proofer's black: the target stays what the table holds.
    for (size_t i = 0; i < chart.size(); ++i) {
        EXPECT_EQ(bounded[i].targetLab, measured[i].targetLab);
        if (measured[i].targetLab[0] > kProoferBlack + 3.0) {
            EXPECT_EQ(bounded[i].printerLab, measured[i].printerLab) << i;
            EXPECT_EQ(bounded[i].reach, 1.0) << i;
        }
        if (measured[i].targetLab[0] < kProoferBlack - 3.0) {
            EXPECT_LT(bounded[i].reach, 1.0) << i;
            EXPECT_NEAR(bounded[i].printerLab[0],
                        measured[i].printerLab[0] - (kProoferBlack - measured[i].targetLab[0]), 0.1)
                << i;
        }
    }

    const double without = MeanError(table, Corrected(measured), neighbours);
    const double with = MeanError(table, Corrected(bounded), neighbours);
    EXPECT_LT(with, 0.75 * without) << "without the proofer " << without << ", with " << with;
}

// What the proofer reaches is asked in the aim's colorimetry: absolute asks the proofer for
// the colour on the table's paper, relative for the media-relative colour.
TEST(ChartProoferReachTest, ReachIsJudgedInTheColorimetryOfTheAim) {
    const std::vector<uint8_t> proofer = fixtures::SmallGamutProofer(kProoferBlack);
    // A dark grey just above the proofer's black relative to the table's white, below it once
    // on a paper of L* 90.
    const std::array<double, 3> paper = XyzOfLab({90.0, 0.0, 0.0});
    const ChartPatch grey{{0, 0, 0, 80}, {31.5, 0.0, 0.0}, {31.5, 0.0, 0.0}};
    struct Case {
        int32_t aim;
        int32_t outside;
    };
    for (const Case& c :
         {Case{kChartAimAsMeasured, 0}, Case{kChartAimRelative, 0}, Case{kChartAimAbsolute, 1}}) {
        std::vector<ChartPatch> patches = {grey};
        EXPECT_EQ(BoundChartAims(proofer, c.aim, paper, &patches), c.outside) << c.aim;
    }
}

TEST(ChartProoferReachTest, NoUsableProoferLeavesThePatchesAlone) {
    const ChartPatch dark{{80, 80, 80, 100}, {8.0, 0.0, 0.0}, {12.0, 0.0, 0.0}};
    for (const std::vector<uint8_t>& proofer :
         {std::vector<uint8_t>{}, std::vector<uint8_t>(200, 7),
          fixtures::SmallGamutProofer(kProoferBlack, 200, fixtures::ProoferVariant::kInputClass)}) {
        std::vector<ChartPatch> patches = {dark};
        EXPECT_EQ(BoundChartAims(proofer, kChartAimRelative, kD50, &patches), -1);
        EXPECT_EQ(patches[0].printerLab, dark.printerLab);
    }
    // Without a proofer the preparation changes nothing.
    auto work = test::NewWork();
    work->chartPatches = {dark};
    work->chartMeasured = {dark};
    ReachChartPatches(work.get());
    EXPECT_EQ(work->chartPatches[0].printerLab, dark.printerLab);
    EXPECT_EQ(work->chartOutOfReach, 0);
}

}  // namespace
}  // namespace vellicor
