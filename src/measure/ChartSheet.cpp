#include "measure/ChartSheet.h"

#include <cstdio>

#include "engine/CorrectionStatus.h"
#include "measure/SheetInteraction.h"

namespace vellicor {
namespace {

std::string StatisticsLine(const char* what, const ChartStatistics& stats) {
    char line[160];
    std::snprintf(line, sizeof line, "%s: dE00 mean %.2f, 95th percentile %.2f, max %.2f", what,
                  stats.mean, stats.p95, stats.max);
    return line;
}

}  // namespace

void ChartSheet::SetPath(ChartFile file, const std::string& path) {
    paths_[static_cast<size_t>(file)] = path;
    ready_ = false;
    status_ = 0;
    report_ = ChartImportReport{};
    if (Path(ChartFile::kTarget).empty() || Path(ChartFile::kPrinter).empty()) {
        return;
    }
    MeasurementImport request;
    request.targetPath = Path(ChartFile::kTarget);
    request.printerPath = Path(ChartFile::kPrinter);
    request.adjustedPath = Path(ChartFile::kAdjusted);
    status_ = ReadChartPatches(request, &report_);
    ready_ = status_ == 0;
}

std::vector<std::string> ChartSheet::Summary() const {
    if (status_ != 0) {
        return {kReadErrorMessage, report_.import.reason};
    }
    if (!ready_) {
        return {"Choose the target's and the printer's measurements of the same chart."};
    }
    const PairingReport& pairing = report_.import.pairing;
    std::vector<std::string> lines;
    std::string pairs = std::to_string(report_.import.pairs) + " patches paired by " +
                        (pairing.byId ? "SAMPLE_ID" : "CMYK");
    if (!pairing.keyNote.empty()) {
        pairs += " (" + pairing.keyNote + ")";
    }
    lines.push_back(pairs);
    static constexpr std::array<const char*, kPairedFiles> kNames = {"target", "printer",
                                                                     "adjusted printer"};
    std::string unmatched;
    for (size_t file = 0; file < kPairedFiles; ++file) {
        if (!pairing.unmatched[file].empty()) {
            unmatched += std::string(unmatched.empty() ? "" : ", ") +
                         std::to_string(pairing.unmatched[file].size()) + " of the " + kNames[file];
        }
    }
    if (!unmatched.empty()) {
        lines.push_back("Unpaired: " + unmatched);
    }
    lines.push_back(StatisticsLine("Target - Printer", report_.printer));
    if (report_.withAdjusted) {
        lines.push_back(StatisticsLine("Target - Printer(Adjusted)", report_.adjusted));
        lines.push_back("The correction starts from Printer(Adjusted).");
    }
    return lines;
}

int32_t ChartSheet::Commit(AdjustWork* work) const {
    if (!ready_) {
        return kCorrectionRejected;
    }
    work->adjustMode = kModeChart;
    work->chartPatches = report_.patches;
    return 0;
}

}  // namespace vellicor
