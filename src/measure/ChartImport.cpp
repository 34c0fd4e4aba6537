#include "measure/ChartImport.h"

#include <algorithm>
#include <vector>

namespace vellicor {

namespace {

// Stores the patches, with the adjusted printer's colours in place of the printer's when
// there are any, and the statistics of both.
void KeepPatches(std::vector<ChartPatch> asPrinted,
                 const std::vector<std::array<double, 3>>& adjusted, ChartImportReport* report) {
    report->withAdjusted = !adjusted.empty();
    report->printer = MeasuredChartDeltaE(asPrinted);
    if (report->withAdjusted) {
        for (size_t i = 0; i < asPrinted.size(); ++i) {
            asPrinted[i].printerLab = adjusted[i];
        }
        report->adjusted = MeasuredChartDeltaE(asPrinted);
    }
    report->patches = std::move(asPrinted);
}

}  // namespace

int32_t ChartPatchesFromSpotRows(AdjustWork* work, int32_t rows, bool withAdjusted,
                                 ChartImportReport* report) {
    *report = ChartImportReport{};
    const size_t count = static_cast<size_t>(std::clamp(rows, 0, kMeasurementRows));
    std::vector<ChartPatch> patches;
    std::vector<std::array<double, 3>> adjusted;
    for (size_t row = 0; row < count; ++row) {
        const SpotEntry& entry = work->spotEntries[row];
        ChartPatch patch;
        for (size_t i = 0; i < 4; ++i) {
            patch.cmyk[i] = entry.cmyk[i];
        }
        patch.targetLab = entry.targetLab;
        patch.printerLab = entry.printerLab;
        patches.push_back(patch);
        if (withAdjusted) {
            adjusted.push_back(entry.adjustedLab);
        }
    }
    KeepPatches(std::move(patches), adjusted, report);
    work->chartPatches = report->patches;
    return 0;
}

int32_t ImportChartPatches(AdjustWork* work, const MeasurementImport& request,
                           ChartImportReport* report) {
    const int32_t status = ReadChartPatches(request, report);
    if (status == 0) {
        work->chartPatches = report->patches;
    }
    return status;
}

int32_t ReadChartPatches(const MeasurementImport& request, ChartImportReport* report) {
    *report = ChartImportReport{};
    const int32_t status = ReadMeasurementPairs(request, &report->import);
    if (status != 0) {
        return status;
    }
    std::vector<ChartPatch> patches;
    std::vector<std::array<double, 3>> adjusted;
    patches.reserve(report->import.paired.size());
    for (const MeasurementPair& pair : report->import.paired) {
        ChartPatch patch;
        patch.cmyk = pair.cmyk;
        patch.targetLab = pair.target;
        patch.printerLab = pair.printer;
        patches.push_back(patch);
        if (!request.adjustedPath.empty()) {
            adjusted.push_back(pair.adjusted);
        }
    }
    KeepPatches(std::move(patches), adjusted, report);
    return 0;
}

}  // namespace vellicor
