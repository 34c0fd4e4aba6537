#include "workflow/ModeTable.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/AccurateAdjust.h"
#include "engine/ChartAdjust.h"
#include "engine/ChartAdjustAim.h"
#include "engine/ChartFieldFit.h"
#include "engine/ChartProoferReach.h"
#include "engine/QuickAdjust.h"
#include "engine/SpotAdjust.h"
#include "measure/MeasuringNoise.h"
#include "workflow/CorrectionReport.h"
#include "workflow/ProfileWorkflow.h"
#include "workflow/QuickSettings.h"
#include "workflow/SystemTexts.h"

namespace vellicor {
namespace {

// "1 row", "2 rows".
std::string CountText(size_t count, const char* one, const char* many) {
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

size_t Count(int32_t count) {
    return static_cast<size_t>(std::max(count, 0));
}

LabColour LabOf(const std::array<double, 3>& lab) {
    return LabColour{lab[0], lab[1], lab[2]};
}

// Quick mode.

std::string QuickText(const AdjustWork& work) {
    return "Quick: " + QuickSettingsText(work);
}

int32_t CorrectQuick(AdjustSession*, AdjustWork* record) {
    return RunQuickAdjustment(record);
}

SmoothingFilter QuickSmoothing(const AdjustWork&) {
    return SmoothingFilter::kWeighted;
}

// Accurate mode.

std::string AccurateText(const AdjustWork& work) {
    return "Accurate: " + CountText(Count(work.accuratePatchCount), "row", "rows");
}

int32_t CorrectAccurate(AdjustSession* session, AdjustWork* record) {
    return AccurateAdjust(record, session->accurate);
}

// Smoothing starts with the second pass, once a "Printer(Adjusted)" patch exists.
SmoothingFilter AccurateSmoothing(const AdjustWork& work) {
    return work.accurateAdjustedCount != 0 ? SmoothingFilter::kWeighted : SmoothingFilter::kNone;
}

// The complete rows of the accurate sheet, without CMYK.
std::vector<MeasuredPatch> AccuratePatches(const AdjustSession& session) {
    std::vector<MeasuredPatch> patches;
    const AccurateSheetState& sheet = session.accurate;
    const size_t rows = std::min<size_t>(kSheetRows, kMeasurementRows);
    for (size_t i = 0; i < rows; ++i) {
        if (sheet.accurateTargetMeasured[i] != 1 || sheet.accuratePrinterMeasured[i] != 1 ||
            (sheet.accurateUseAdjusted != 0 && sheet.accurateAdjustedMeasured[i] != 1)) {
            continue;
        }
        patches.push_back(AccuratePatch(session.work, i));
    }
    return patches;
}

// Spot colour mode.

std::string SpotText(const AdjustWork& work) {
    return "Spot: " + CountText(Count(work.spotCount), "colour", "colours");
}

// Moves the complete spot rows, in their order, to the front; the rest is cleared.
void CompactSpotEntries(AdjustWork* work, const SpotSheetState& spot) {
    size_t kept = 0;
    for (size_t row = 0; row < static_cast<size_t>(kSheetRows); ++row) {
        if (SpotRowIsComplete(spot, row)) {
            work->spotEntries[kept++] = work->spotEntries[row];
        }
    }
    std::fill(work->spotEntries.begin() + static_cast<long>(kept), work->spotEntries.end(),
              SpotEntry{});
}

// The dialog's rows stay where the user put them; the correction gets them compacted.
std::function<void()> PrepareSpots(AdjustSession* session) {
    AdjustWork* work = &session->work;
    auto dialogRows = std::make_shared<std::array<SpotEntry, kMeasurementRows>>(work->spotEntries);
    CompactSpotEntries(work, session->spot);
    return [work, dialogRows] { work->spotEntries = *dialogRows; };
}

int32_t CorrectSpots(AdjustSession* session, AdjustWork* record) {
    return SpotAdjust(record, session->spot, session->strongPrompt);
}

// Smoothing starts with the second pass, once a "Printer(Adjusted)" spot exists, and touches
// only the nodes the spots changed.
SmoothingFilter SpotSmoothing(const AdjustWork& work) {
    return work.spotAdjustedCount != 0 ? SmoothingFilter::kPlainMean : SmoothingFilter::kNone;
}

// The complete rows of the spot sheet, with their CMYK.
std::vector<MeasuredPatch> SpotPatches(const AdjustSession& session) {
    std::vector<MeasuredPatch> patches;
    const size_t rows = std::min<size_t>(kSheetRows, kMeasurementRows);
    for (size_t i = 0; i < rows; ++i) {
        if (SpotRowIsComplete(session.spot, i)) {
            patches.push_back(SpotPatch(session.work, i));
        }
    }
    return patches;
}

// Chart mode.

std::string ChartText(const AdjustWork& work) {
    return "Chart: " + CountText(work.chartPatches.size(), "patch", "patches");
}

// The chart's patches in the colorimetry of the aim (the absolute one needs the profile's
// media white point, which the load has just read), then bounded by the proofer's gamut. The
// fit's memory is sized for them before correcting.
std::function<void()> PrepareChart(AdjustSession* session) {
    AimChartPatches(&session->work);
    ReachChartPatches(&session->work);
    SizeChartFit(&session->work);
    return {};
}

int32_t CorrectFromChart(AdjustSession*, AdjustWork* record) {
    return ChartAdjust(record);
}

// The fit is made stiffer when smoothing is chosen; no filter runs over it afterwards.
SmoothingFilter ChartSmoothing(const AdjustWork&) {
    return SmoothingFilter::kNone;
}

// What the written table leaves at each patch, against the noise the files' repeats tell or,
// without repeats, the noise that what is left tells itself.
void JudgeChart(const AdjustWork& work, const LutSlot& slot, const SourceTable& before,
                const SourceTable& written, TableChange* change) {
    ChartNoise repeats;
    if (work.chartRepeatedPatches > 0) {
        repeats.source = NoiseSource::kRepeats;
        repeats.deltaE = work.chartRepeatNoise;
        repeats.repeatedPatches = work.chartRepeatedPatches;
    }
    std::vector<double> remaining =
        PredictedChartDifferences(work.chartPatches, before, written, slot);
    // What Keep Paper White holds and what the proofer cannot give stay whatever a pass does:
    // measuring them again would not help, so they are neither judged nor named.
    for (size_t i = 0; i < remaining.size() && i < work.chartPatches.size(); ++i) {
        const ChartPatch& patch = work.chartPatches[i];
        const bool paper = patch.cmyk == std::array<double, 4>{};
        if (patch.reach < 1.0 || (work.keepPaperWhite != 0 && paper)) {
            remaining[i] = -1;
        }
    }
    const std::span<const std::string> names =
        work.chartPatchNames.size() == work.chartPatches.size()
            ? std::span<const std::string>(work.chartPatchNames)
            : std::span<const std::string>();
    change->chartVerdict = JudgeRemaining(repeats, remaining, work.chartPatches, names);
}

// The chart's patches as measured and as the written table predicts them.
void TellChart(const AdjustWork& work, const LutSlot& slot, const SourceTable& before,
               const SourceTable& written, TableChange* change) {
    change->chartBefore = MeasuredChartDeltaE(work.chartPatches);
    change->chartAfter = PredictedChartDeltaE(work.chartPatches, before, written, slot);
    change->chartOutOfReach = work.chartProofer.empty() ? -1 : work.chartOutOfReach;
    JudgeChart(work, slot, before, written, change);
}

std::vector<MeasuredPatch> ChartPatches(const AdjustSession& session) {
    const std::vector<ChartPatch>& chart = session.work.chartPatches;
    std::vector<MeasuredPatch> patches;
    patches.reserve(chart.size());
    for (size_t i = 0; i < chart.size(); ++i) {
        MeasuredPatch p;
        p.name = "Patch " + std::to_string(i + 1);
        p.hasCmyk = true;
        p.cmyk = chart[i].cmyk;
        p.target = LabOf(chart[i].targetLab);
        p.printer = LabOf(chart[i].printerLab);
        patches.push_back(p);
    }
    return patches;
}

const std::array<ModeRow, 4> kModeRows = {{
    {.mode = kModeQuick,
     .command = "quick",
     .name = "Adjust All Color（Quick Mode）",
     .settingsText = QuickText,
     .correct = CorrectQuick,
     .smoothing = QuickSmoothing},
    {.mode = kModeAccurate,
     .command = "accurate",
     .name = "Adjust All Color（Accurate Mode）",
     .rowChoice = "the rows spread most widely over the chart's colours",
     .settingsText = AccurateText,
     .correct = CorrectAccurate,
     .smoothing = AccurateSmoothing,
     .reportPatches = AccuratePatches},
    {.mode = kModeSpot,
     .command = "spot",
     .name = "Adjust Spot Color",
     .rowChoice = "the rows with the largest target-printer delta E00, at least a colour "
                  "distance of 12 apart",
     .settingsText = SpotText,
     .prepare = PrepareSpots,
     .correct = CorrectSpots,
     .asksWhileCorrecting = true,
     .smoothing = SpotSmoothing,
     .reportPatches = SpotPatches},
    {.mode = kModeChart,
     .command = "chart",
     .name = "Adjust from Chart",
     .settingsText = ChartText,
     .prepare = PrepareChart,
     .correct = CorrectFromChart,
     .deltaUnit = DeltaUnit::kFine,
     .smoothing = ChartSmoothing,
     .tellChange = TellChart,
     .reportPatches = ChartPatches,
     .offersVerify = true},
}};

}  // namespace

std::span<const ModeRow> ModeRows() {
    return kModeRows;
}

const ModeRow* ModeRowOf(int32_t mode) {
    const auto row = std::find_if(kModeRows.begin(), kModeRows.end(),
                                  [mode](const ModeRow& r) { return r.mode == mode; });
    return row == kModeRows.end() ? nullptr : &*row;
}

const ModeRow* ModeRowNamed(std::string_view command) {
    const auto row = std::find_if(kModeRows.begin(), kModeRows.end(),
                                  [command](const ModeRow& r) { return r.command == command; });
    return row == kModeRows.end() ? nullptr : &*row;
}

const char* ModeName(int32_t mode) {
    const ModeRow* row = ModeRowOf(mode);
    return row != nullptr ? row->name : "";
}

}  // namespace vellicor
