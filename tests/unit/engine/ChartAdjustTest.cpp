// The chart correction: a drift measured at a chart's patches is removed there, the table
// is left alone where the chart has no patches, noise is averaged out, and a second pass
// refines the first.

#include "engine/ChartAdjust.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "EngineTestSupport.h"
#include "engine/LutGrid.h"

namespace vellicor {
namespace {

using Lab3 = std::array<double, 3>;
using Cmyk = std::array<double, 4>;
using Drift = std::function<Lab3(const Lab3& lab, const Cmyk& cmyk)>;

// A 16-bit table of the plausible printer, so that the fit's fractions are kept.
void FillWideTable(AdjustWork* work, int32_t n) {
    ASSERT_TRUE(SizeTableSlot(work, 0, n, 2));
    LutSlot& slot = work->lutSlots[0];
    SetIdentityInputTables(&slot);
    slot.valueMin = {0, 0, 0};
    slot.valueMax = {65535, 65535, 65535};
    LutTableEditor editor(&slot);
    ForEachNode(n, [&](const GridNode& node) {
        const NodeLab lab = test::PrinterLikeColour(n, node.c, node.m, node.y, node.k);
        editor.SetStored(node.index, 0, int64_t{lab.l} * kWideValueScale);
        editor.SetStored(node.index, 1, int64_t{lab.a} * kWideValueScale);
        editor.SetStored(node.index, 2, int64_t{lab.b} * kWideValueScale);
    });
    work->currentTable = 0;
}

// A chart of `count` CMYK values, inks within [low, high]: as real charts do, the corners of
// that range (paper, solids, overprints), then values spread by a fixed generator.
std::vector<Cmyk> Chart(size_t count, double low = 0, double high = 100) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> ink(low, high);
    std::vector<Cmyk> chart(count);
    for (size_t i = 0; i < count; ++i) {
        Cmyk& cmyk = chart[i];
        for (size_t axis = 0; axis < 4; ++axis) {
            cmyk[axis] = i < 16 ? ((i >> axis) & 1 ? high : low) : ink(random);
        }
    }
    return chart;
}

// Target: the table as it is; printer: the drift of what the table gives, plus noise.
std::vector<ChartPatch> Measure(const LutSlot& target, const LutSlot& printed,
                                const std::vector<Cmyk>& chart, const Drift& drift,
                                double noise = 0) {
    std::mt19937 random(11);
    std::normal_distribution<double> error(0, noise / std::sqrt(3.0));
    std::vector<ChartPatch> patches;
    for (const Cmyk& cmyk : chart) {
        ChartPatch patch;
        patch.cmyk = cmyk;
        patch.targetLab = TableLabAt(target, cmyk);
        patch.printerLab = drift(TableLabAt(printed, cmyk), cmyk);
        if (noise > 0) {
            for (double& v : patch.printerLab) {
                v += error(random);
            }
        }
        patches.push_back(patch);
    }
    return patches;
}

// How far the drifted print of the table lands from the target, mean over the chart.
double MeanError(const LutSlot& target, const LutSlot& printed, const std::vector<Cmyk>& chart,
                 const Drift& drift) {
    double sum = 0;
    for (const Cmyk& cmyk : chart) {
        const Lab3 want = TableLabAt(target, cmyk);
        const Lab3 got = drift(TableLabAt(printed, cmyk), cmyk);
        sum += std::hypot(want[0] - got[0], want[1] - got[1], want[2] - got[2]);
    }
    return sum / static_cast<double>(chart.size());
}

const Drift kGlobal = [](const Lab3& lab, const Cmyk&) {
    return Lab3{lab[0] - 2.0, lab[1] + 3.0, lab[2] - 1.5};
};
// A drift that depends on the colour itself: a first pass cannot meet it exactly.
const Drift kColourDependent = [](const Lab3& lab, const Cmyk& cmyk) {
    return Lab3{lab[0] - 1.5 - 0.04 * (lab[0] - 50.0), 1.12 * lab[1] + 2.0,
                0.9 * lab[2] + 3.0 * cmyk[3] / 100.0};
};

struct Corrected {
    std::unique_ptr<AdjustWork> work;
    std::unique_ptr<LutSlot> original;
};

Corrected CorrectOnce(int32_t n, const std::vector<ChartPatch>& patches) {
    Corrected result{test::NewWork(), std::make_unique<LutSlot>()};
    FillWideTable(result.work.get(), n);
    *result.original = result.work->lutSlots[0];
    result.work->adjustMode = kModeChart;
    result.work->keepPaperWhite = 0;
    result.work->chartPatches = patches;
    EXPECT_EQ(ChartAdjust(result.work.get()), 0);
    ApplyDeltas(result.work.get(), {.unit = DeltaUnit::kFine});
    return result;
}

TEST(ChartAdjustTest, RemovesADriftAtThePatchesAndAveragesOutNoise) {
    struct Case {
        const char* name;
        Drift drift;
        double noise;
        // Mean error left at the chart, CIE76, of about 4 before; a random chart leaves a few
        // edges of the ink cube untouched, where the correction fades.
        double allowed;
    };
    const std::vector<Case> cases = {
        {"global", kGlobal, 0.0, 0.2},
        {"global with noise", kGlobal, 0.3, 0.25},
        {"colour dependent", kColourDependent, 0.0, 0.8},
    };
    const std::vector<Cmyk> chart = Chart(1500);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto work = test::NewWork();
        FillWideTable(work.get(), 11);
        const LutSlot& table = work->lutSlots[0];
        const double before = MeanError(table, table, chart, c.drift);
        const Corrected fixed = CorrectOnce(11, Measure(table, table, chart, c.drift, c.noise));
        const LutSlot& adjusted = fixed.work->lutSlots[0];
        EXPECT_GT(before, 2.0);
        EXPECT_LT(MeanError(table, adjusted, chart, c.drift), c.allowed);
        // Between the patches too: other CMYK than the measured ones.
        EXPECT_LT(MeanError(table, adjusted, Chart(500, 5, 95), c.drift), c.allowed * 2);
    }
}

TEST(ChartAdjustTest, LeavesTheTableAloneWhereTheChartHasNoPatches) {
    auto work = test::NewWork();
    FillWideTable(work.get(), 11);
    // Only light cyans and magentas are measured.
    const std::vector<Cmyk> chart = Chart(600, 0, 30);
    const Corrected fixed =
        CorrectOnce(11, Measure(work->lutSlots[0], work->lutSlots[0], chart, kGlobal));
    const LutTableView was(fixed.original.get());
    const LutTableView now(&fixed.work->lutSlots[0]);
    double nearChange = 0;
    double farChange = 0;
    ForEachNode(11, [&](const GridNode& node) {
        const NodeColour a = was.Colour(node.index);
        const NodeColour b = now.Colour(node.index);
        const double change = std::hypot(b.l - a.l, b.a - a.a, b.b - a.b);
        if (node.c <= 3 && node.m <= 3 && node.y <= 3 && node.k <= 3) {
            nearChange = std::max(nearChange, change);
        }
        if (node.c >= 8 || node.m >= 8 || node.y >= 8 || node.k >= 8) {
            farChange = std::max(farChange, change);
        }
    });
    EXPECT_GT(nearChange, 3.0);
    EXPECT_LT(farChange, 0.05);
}

TEST(ChartAdjustTest, ASecondPassRefinesTheFirst) {
    auto work = test::NewWork();
    FillWideTable(work.get(), 11);
    const LutSlot& table = work->lutSlots[0];
    const std::vector<Cmyk> chart = Chart(1500);
    const Corrected first = CorrectOnce(11, Measure(table, table, chart, kColourDependent));
    const double afterFirst = MeanError(table, first.work->lutSlots[0], chart, kColourDependent);

    // The proof made through the first pass's table, measured, against the same target.
    AdjustWork* w = first.work.get();
    const LutSlot firstTable = w->lutSlots[0];
    w->chartPatches = Measure(table, firstTable, chart, kColourDependent);
    ASSERT_EQ(ChartAdjust(w), 0);
    ApplyDeltas(w, {.unit = DeltaUnit::kFine});
    const double afterSecond = MeanError(table, w->lutSlots[0], chart, kColourDependent);
    EXPECT_GT(afterFirst, 0.1);
    EXPECT_LT(afterSecond, afterFirst * 0.5);
}

// A printer that cannot print darker than L* 30: its darkest patches ask for the same change
// on every pass. The second pass must not push their reachable neighbours far past their aim:
// weighted by how the printer answered, those patches still bend the field a little (12 % here),
// where taken at full weight they cost a third of the first pass's accuracy.
TEST(ChartAdjustTest, ASecondPassLeansLessOnColoursThePrinterCannotReach) {
    const Drift clipped = [](const Lab3& lab, const Cmyk& cmyk) {
        Lab3 v = kGlobal(lab, cmyk);
        v[0] = std::max(v[0], 30.0);
        return v;
    };
    auto work = test::NewWork();
    FillWideTable(work.get(), 11);
    const LutSlot& table = work->lutSlots[0];
    const std::vector<Cmyk> chart = Chart(1500);
    std::vector<Cmyk> reachable;
    for (const Cmyk& cmyk : chart) {
        if (TableLabAt(table, cmyk)[0] > 40.0) {
            reachable.push_back(cmyk);
        }
    }
    ASSERT_GT(reachable.size(), 300u);
    ASSERT_LT(reachable.size(), 1400u);
    const Corrected first = CorrectOnce(11, Measure(table, table, chart, clipped));
    AdjustWork* w = first.work.get();
    const double afterFirst = MeanError(table, w->lutSlots[0], reachable, clipped);
    const LutSlot firstTable = w->lutSlots[0];
    w->chartPatches = Measure(table, firstTable, chart, clipped);
    ASSERT_EQ(ChartAdjust(w), 0);
    ApplyDeltas(w, {.unit = DeltaUnit::kFine});
    EXPECT_LE(MeanError(table, w->lutSlots[0], reachable, clipped), afterFirst * 1.15);
}

// A few patches drifting against all their neighbours: the smooth field would carry the
// neighbours' change over them and leave them worse than the largest error the chart had.
TEST(ChartAdjustTest, NeverRaisesTheLargestErrorAtThePatches) {
    const Drift against = [](const Lab3& lab, const Cmyk& cmyk) {
        const bool odd = std::abs(cmyk[0] - 50) < 6 && std::abs(cmyk[1] - 50) < 6 && cmyk[3] < 30;
        return Lab3{lab[0] + (odd ? 3.0 : -3.0), lab[1], lab[2]};
    };
    std::vector<Cmyk> chart = Chart(1500);
    for (double y = 0; y <= 100; y += 10) {
        chart.push_back({50, 50, y, 5});
    }
    auto work = test::NewWork();
    FillWideTable(work.get(), 11);
    const LutSlot table = work->lutSlots[0];
    const std::vector<ChartPatch> patches = Measure(table, table, chart, against);
    const Statistics measured = MeasuredChartDeltaE(patches);
    const Corrected corrected = CorrectOnce(11, patches);
    const Statistics predicted =
        PredictedChartDeltaE(patches, *corrected.original, corrected.work->lutSlots[0]);
    EXPECT_LT(predicted.mean, 0.5 * measured.mean);
    EXPECT_LE(predicted.max, measured.max);
}

TEST(ChartAdjustTest, PreferencesAndRefusals) {
    const std::vector<Cmyk> chart = Chart(400);
    auto work = test::NewWork();
    FillWideTable(work.get(), 9);
    const LutSlot original = work->lutSlots[0];
    work->adjustMode = kModeChart;
    work->chartPatches = Measure(original, original, chart, kGlobal);

    // Keep Lightness: only a* and b* move.
    work->keepLightness = 1;
    ASSERT_EQ(ChartAdjust(work.get()), 0);
    ApplyDeltas(work.get(), {.unit = DeltaUnit::kFine});
    bool chromaMoved = false;
    const LutTableView corrected(&work->lutSlots[0]);
    const LutTableView before(&original);
    ForEachNode(9, [&](const GridNode& node) {
        EXPECT_EQ(DeltaAt(work.get(), node).dL, 0);
        EXPECT_EQ(corrected.Stored(node.index, 0), before.Stored(node.index, 0));
        chromaMoved =
            chromaMoved || corrected.Stored(node.index, 1) != before.Stored(node.index, 1);
    });
    EXPECT_TRUE(chromaMoved);
    work->keepLightness = 0;
    EXPECT_EQ(work->clampedNodes, 0);

    // A change past what the table encodes is counted.
    work->lutSlots[0] = original;
    for (ChartPatch& patch : work->chartPatches) {
        patch.targetLab[0] += 60.0;
    }
    ASSERT_EQ(ChartAdjust(work.get()), 0);
    ApplyDeltas(work.get(), {.unit = DeltaUnit::kFine});
    EXPECT_GT(work->clampedNodes, 0);

    // Patches nothing can use: refused, deltas cleared.
    work->chartPatches.assign(3, ChartPatch{});
    for (ChartPatch& patch : work->chartPatches) {
        patch.targetLab[1] = std::nan("");
    }
    EXPECT_EQ(ChartAdjust(work.get()), kCorrectionRejected);
    work->chartPatches.clear();
    EXPECT_EQ(ChartAdjust(work.get()), kCorrectionRejected);
    ForEachNode(9, [&](const GridNode& node) {
        const NodeDelta& d = DeltaAt(work.get(), node);
        EXPECT_EQ(d.dL | d.da | d.db, 0);
    });
}

// The fit's parameters are the record's: other ones give another field, invalid ones are refused.
TEST(ChartAdjustTest, TheRecordsFitParametersShapeTheField) {
    const std::vector<Cmyk> chart = Chart(400);
    auto work = test::NewWork();
    FillWideTable(work.get(), 9);
    const LutSlot original = work->lutSlots[0];
    work->adjustMode = kModeChart;
    work->chartPatches = Measure(original, original, chart, kColourDependent);
    const auto deltas = [&] {
        std::vector<int32_t> all;
        ForEachNode(9, [&](const GridNode& node) {
            const NodeDelta& d = DeltaAt(work.get(), node);
            all.insert(all.end(), {d.dL, d.da, d.db});
        });
        return all;
    };
    ASSERT_EQ(ChartAdjust(work.get()), 0);
    const std::vector<int32_t> defaults = deltas();
    work->chartFit.coarsePoints = 4;
    ASSERT_EQ(ChartAdjust(work.get()), 0);
    EXPECT_NE(deltas(), defaults);
    work->chartFit = ChartFitParameters{};
    ASSERT_EQ(ChartAdjust(work.get()), 0);
    EXPECT_EQ(deltas(), defaults);

    work->chartFit.farReach = work->chartFit.nearReach;
    EXPECT_EQ(ChartAdjust(work.get()), kCorrectionRejected);
    for (const int32_t d : deltas()) {
        ASSERT_EQ(d, 0);
    }
}

// 8-bit tables take the fine deltas rounded to whole node units, half away from zero.
TEST(ChartAdjustTest, FineDeltasOnBothPrecisions) {
    EXPECT_EQ(FineDeltaToStored(300, kWideValueScale), 300);
    EXPECT_EQ(FineDeltaToStored(-300, kWideValueScale), -300);
    EXPECT_EQ(FineDeltaToStored(128, 1), 1);
    EXPECT_EQ(FineDeltaToStored(127, 1), 0);
    EXPECT_EQ(FineDeltaToStored(-128, 1), -1);
    EXPECT_EQ(FineDeltaToStored(-383, 1), -1);
}

TEST(ChartAdjustTest, StatisticsAtThePatches) {
    std::vector<ChartPatch> patches(20);
    for (size_t i = 0; i < patches.size(); ++i) {
        patches[i].targetLab = {50, 0, 0};
        patches[i].printerLab = {50.0 + static_cast<double>(i + 1) * 0.1, 0, 0};
    }
    const Statistics measured = MeasuredChartDeltaE(patches);
    EXPECT_EQ(measured.count, 20);
    EXPECT_NEAR(measured.max, 2.0, 0.01);  // dE00 of a pure L* difference at L* 50 is dL*
    EXPECT_NEAR(measured.p95, 1.9, 0.01);  // 19th of 20
    EXPECT_NEAR(measured.mean, 1.05, 0.01);
    // Tables that did not change predict what was measured.
    auto work = test::NewWork();
    FillWideTable(work.get(), 5);
    const Statistics same = PredictedChartDeltaE(patches, work->lutSlots[0], work->lutSlots[0]);
    EXPECT_NEAR(same.mean, measured.mean, 1e-12);
}

}  // namespace
}  // namespace vellicor
