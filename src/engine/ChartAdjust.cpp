#include "engine/ChartAdjust.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "colour/DeltaE.h"
#include "engine/ChartFieldFit.h"
#include "engine/ChartFieldToNodes.h"
#include "engine/LutGrid.h"
#include "work/TableEvaluator.h"

namespace vellicor {
namespace {

constexpr double kBytesPerLightness = 255.0 / 100.0;

LabColour Lab(const std::array<double, 3>& v) {
    return LabColour{v[0], v[1], v[2]};
}

}  // namespace

int32_t ChartAdjust(AdjustWork* work) {
    const int32_t n = TableGridPoints(work);
    if (n == 0) {
        return 0;
    }
    const LutSlot& slot = work->lutSlots[static_cast<size_t>(work->currentTable)];
    ChartFitWorkspace* space = &work->chartWorkspace;
    if (!ChartFitParametersFault(work->chartFit).empty() ||
        !FitChartField(*work, slot, n, work->chartFit, space)) {
        ClearDeltas(work, n);
        return kCorrectionRejected;
    }
    BringFieldToNodes(work, space->field);
    return 0;
}

namespace {

// The colour at `cmyk` of an n-point table placed through `curves`' input curves, whose node
// colours `colourOf` gives in node units.
template <typename ColourOf>
std::array<double, 3> LabAt(const LutSlot& curves, int32_t n, const std::array<double, 4>& cmyk,
                            ColourOf&& colourOf) {
    std::array<AxisPlace, 4> place{};
    for (size_t axis = 0; axis < 4; ++axis) {
        place[axis] = PlaceOnAxis(ChartGridCoordinate(curves, n, axis, cmyk[axis]), n);
    }
    const std::array<double, 3> sum = GridAt<3>(TableUse::kChartFit, place, n, colourOf);
    return {sum[0] / kBytesPerLightness, sum[1] - 128.0, sum[2] - 128.0};
}

}  // namespace

std::array<double, 3> TableLabAt(const LutSlot& slot, const std::array<double, 4>& cmyk) {
    const LutTableView table(&slot);
    const int32_t n = table.GridPoints();
    if (n == 0) {
        return {};
    }
    return LabAt(slot, n, cmyk, [&](size_t node) {
        const NodeColour c = table.Colour(static_cast<int32_t>(node));
        return std::array<double, 3>{c.l, c.a, c.b};
    });
}

Statistics MeasuredChartDeltaE(std::span<const ChartPatch> patches) {
    std::vector<double> values;
    values.reserve(patches.size());
    for (const ChartPatch& patch : patches) {
        if (ChartPatchUsable(patch)) {
            values.push_back(DeltaE2000(Lab(patch.targetLab), Lab(patch.printerLab)));
        }
    }
    return StatisticsOf(values);
}

namespace {

// What each patch is expected to read once printed through `now`, where it read printerLab
// through `was`, against its target: -1 for a patch not usable.
template <typename Was, typename Now>
std::vector<double> ExpectedDifferences(std::span<const ChartPatch> patches, Was was, Now now) {
    std::vector<double> values;
    values.reserve(patches.size());
    for (const ChartPatch& patch : patches) {
        if (!ChartPatchUsable(patch)) {
            values.push_back(-1);
            continue;
        }
        const std::array<double, 3> from = was(patch.cmyk);
        const std::array<double, 3> to = now(patch.cmyk);
        std::array<double, 3> expected{};
        for (size_t ch = 0; ch < 3; ++ch) {
            expected[ch] = patch.printerLab[ch] + to[ch] - from[ch];
        }
        values.push_back(DeltaE2000(Lab(patch.targetLab), Lab(expected)));
    }
    return values;
}

// A table as the profile holds it, as the colour of each node.
auto StoredColour(const SourceTable& table) {
    return [&table, scale = static_cast<double>(table.Scale())](size_t node) {
        const std::array<int32_t, 3> v = table.Stored(node);
        return std::array<double, 3>{v[0] / scale, v[1] / scale, v[2] / scale};
    };
}

Statistics OfUsable(std::vector<double> values) {
    std::erase_if(values, [](double v) { return v < 0; });
    return StatisticsOf(values);
}

}  // namespace

Statistics PredictedChartDeltaE(std::span<const ChartPatch> patches, const LutSlot& before,
                                const LutSlot& after) {
    const int32_t n = LutTableView(&before).GridPoints();
    if (n == 0 || n != LutTableView(&after).GridPoints()) {
        return {};
    }
    return OfUsable(ExpectedDifferences(
        patches, [&](const auto& cmyk) { return TableLabAt(before, cmyk); },
        [&](const auto& cmyk) { return TableLabAt(after, cmyk); }));
}

Statistics PredictedChartDeltaE(std::span<const ChartPatch> patches, const SourceTable& before,
                                const LutSlot& after) {
    const int32_t n = before.GridPoints();
    if (n == 0 || n != LutTableView(&after).GridPoints()) {
        return {};
    }
    // The correction leaves a table's input curves as they were: `after` places both.
    return OfUsable(ExpectedDifferences(
        patches, [&](const auto& cmyk) { return LabAt(after, n, cmyk, StoredColour(before)); },
        [&](const auto& cmyk) { return TableLabAt(after, cmyk); }));
}

std::vector<double> PredictedChartDifferences(std::span<const ChartPatch> patches,
                                              const SourceTable& before, const SourceTable& written,
                                              const LutSlot& slot) {
    const int32_t n = before.GridPoints();
    if (n == 0 || n != written.GridPoints() || n != LutTableView(&slot).GridPoints()) {
        return {};
    }
    return ExpectedDifferences(
        patches, [&](const auto& cmyk) { return LabAt(slot, n, cmyk, StoredColour(before)); },
        [&](const auto& cmyk) { return LabAt(slot, n, cmyk, StoredColour(written)); });
}

Statistics PredictedChartDeltaE(std::span<const ChartPatch> patches, const SourceTable& before,
                                const SourceTable& written, const LutSlot& slot) {
    return OfUsable(PredictedChartDifferences(patches, before, written, slot));
}

}  // namespace vellicor
