// What one "Choose Profile" costs in each mode: the correction and ApplyDeltas (with
// smoothing) for the three tables of an 11-point profile. Each iteration starts from the
// tables as loaded, as a new choice of profile does.
//
//   bench_engine --benchmark_repetitions=10 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "engine/AccurateAdjust.h"
#include "engine/LutGrid.h"
#include "engine/QuickAdjust.h"
#include "engine/SpotAdjust.h"
#include "engine/StrongAdjustPrompt.h"

namespace vellicor {
namespace {

constexpr int32_t kPoints = 11;

// A plausible CMYK printer: each ink darkens and pulls a*/b* toward its hue; table 1 and 2
// differ a little, as the rendering intents of a real profile do.
NodeLab PrinterColour(int32_t table, int32_t c, int32_t m, int32_t y, int32_t k) {
    const double fc = c / 10.0, fm = m / 10.0, fy = y / 10.0, fk = k / 10.0;
    const double light =
        (238.0 - 4 * table) * (1 - 0.45 * fc) * (1 - 0.5 * fm) * (1 - 0.1 * fy) * (1 - 0.85 * fk) +
        8.0;
    const double ink = 1 - 0.8 * fk;
    const double a = 128 + ink * (-40 * fc + 70 * fm - 8 * fy) * (1 - 0.05 * table);
    const double b = 128 + ink * (-45 * fc - 20 * fm + 85 * fy) * (1 - 0.05 * table);
    return NodeLab{static_cast<int32_t>(light), static_cast<int32_t>(a), static_cast<int32_t>(b)};
}

struct Profile {
    std::unique_ptr<AdjustWork> work = std::make_unique<AdjustWork>();
    std::array<LutSlot, kTableCount> loaded{};

    explicit Profile(int32_t mode) {
        InitAdjustWork(work.get());
        work->adjustMode = mode;
        work->applySmoothing = 1;
        for (int32_t t = 0; t < kTableCount; ++t) {
            // Sized as a load sizes it, with the record's deltas and smoothing space.
            SizeTableSlot(work.get(), t, kPoints, 1);
            LutSlot& slot = loaded[static_cast<size_t>(t)];
            slot = work->lutSlots[static_cast<size_t>(t)];
            SetIdentityInputTables(&slot);
            LutTableEditor table(&slot);
            ForEachNode(kPoints, [&](const GridNode& n) {
                const NodeLab lab = PrinterColour(t, n.c, n.m, n.y, n.k);
                table.SetValue(n.index, 0, lab.l);
                table.SetValue(n.index, 1, lab.a);
                table.SetValue(n.index, 2, lab.b);
            });
        }
    }

    void Reload() {
        for (size_t t = 0; t < loaded.size(); ++t) {
            work->lutSlots[t] = loaded[t];
        }
    }
};

class AnswerYes : public StrongAdjustPrompt {
  public:
    bool AskReduceStrength(const StrongSpotQuestion&) override { return true; }
};

void BM_QuickModeWithSmoothing(benchmark::State& state) {
    Profile profile(kModeQuick);
    AdjustWork* work = profile.work.get();
    work->quickHueAngle = 220;  // Cyan
    work->quickLevel = 2.0f;    // +3
    work->quickLightnessGamma = 0.8f;
    work->quickChromaBandLow = work->quickLightBandLow = 0;
    work->quickChromaBandHigh = work->quickLightBandHigh = 100;
    for (auto _ : state) {
        profile.Reload();
        for (int32_t t = 0; t < kTableCount; ++t) {
            work->currentTable = t;
            benchmark::DoNotOptimize(RunQuickAdjustment(work));
            ApplyDeltas(work, {.smoothing = SmoothingFilter::kWeighted});
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_QuickModeWithSmoothing)->Unit(benchmark::kMillisecond);

void BM_AccurateSecondPassWithSmoothing(benchmark::State& state) {
    Profile profile(kModeAccurate);
    AdjustWork* work = profile.work.get();
    AccurateSheetState sheet;
    sheet.accurateUseAdjusted = 1;
    const float targets[3][3] = {{50, 10, 0}, {72, -20, 15}, {31, 4, -22}};
    for (size_t i = 0; i < 3; ++i) {
        sheet.accurateTargetMeasured[i] = 1;
        sheet.accuratePrinterMeasured[i] = 1;
        sheet.accurateAdjustedMeasured[i] = 1;
        work->accurateTargetLab[i] = {targets[i][0], targets[i][1], targets[i][2]};
        work->accuratePrinterLab[i] = {targets[i][0] - 2, targets[i][1] - 4, targets[i][2] + 1};
        work->accurateAdjustedLab[i] = {targets[i][0] - 1, targets[i][1] - 2, targets[i][2] + 1};
    }
    work->accuratePatchCount = 3;
    work->accurateAdjustedCount = 3;
    for (auto _ : state) {
        profile.Reload();
        for (int32_t t = 0; t < kTableCount; ++t) {
            work->currentTable = t;
            benchmark::DoNotOptimize(AccurateAdjust(work, sheet));
            ApplyDeltas(work, {.smoothing = SmoothingFilter::kWeighted});
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AccurateSecondPassWithSmoothing)->Unit(benchmark::kMillisecond);

void BM_SpotTenSpotsSecondPassWithSmoothing(benchmark::State& state) {
    Profile profile(kModeSpot);
    AdjustWork* work = profile.work.get();
    SpotSheetState sheet;
    sheet.spotUseAdjusted = 1;
    work->spotCount = 10;
    work->spotAdjustedCount = 10;
    const int32_t inks[10][4] = {
        {0, 0, 0, 0},    {100, 0, 0, 0},   {0, 100, 0, 0},  {0, 0, 100, 0},   {0, 0, 0, 100},
        {40, 30, 30, 0}, {0, 100, 100, 0}, {100, 60, 0, 0}, {20, 10, 70, 10}, {55, 45, 40, 25}};
    for (size_t i = 0; i < 10; ++i) {
        SpotEntry& e = work->spotEntries[i];
        e.cmyk = {inks[i][0], inks[i][1], inks[i][2], inks[i][3]};
        const NodeLab at =
            PrinterColour(0, inks[i][0] / 10, inks[i][1] / 10, inks[i][2] / 10, inks[i][3] / 10);
        e.printerLab = {at.l * 100.0 / 255, at.a - 128.0, at.b - 128.0};
        const double shift = static_cast<double>(i % 4) - 1.5;
        e.targetLab = {e.printerLab[0] + 2 * shift, e.printerLab[1] + 3, e.printerLab[2] - shift};
        e.adjustedLab = {e.printerLab[0] + shift, e.printerLab[1] + 2, e.printerLab[2] - 1};
    }
    AnswerYes prompt;
    for (auto _ : state) {
        profile.Reload();
        for (int32_t t = 0; t < kTableCount; ++t) {
            work->currentTable = t;
            benchmark::DoNotOptimize(SpotAdjust(work, sheet, &prompt));
            ApplyDeltas(work, {.smoothing = SmoothingFilter::kPlainMean});
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SpotTenSpotsSecondPassWithSmoothing)->Unit(benchmark::kMillisecond);

// The largest single step: the weighted filter over one 11-point table.
void BM_WeightedSmoothingOneTable(benchmark::State& state) {
    Profile profile(kModeQuick);
    AdjustWork* work = profile.work.get();
    profile.Reload();
    work->currentTable = 0;
    for (auto _ : state) {
        work->lutSlots[0] = profile.loaded[0];
        ClearDeltas(work, kPoints);
        ApplyDeltas(work, {.smoothing = SmoothingFilter::kWeighted});
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WeightedSmoothingOneTable)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vellicor

BENCHMARK_MAIN();
