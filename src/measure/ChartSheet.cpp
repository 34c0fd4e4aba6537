#include "measure/ChartSheet.h"

#include <cctype>
#include <cstdio>

#include "base/Status.h"
#include "engine/ChartAdjustAim.h"
#include "engine/ChartProoferReach.h"
#include "measure/SheetInteraction.h"
#include "work/ProoferProfile.h"

namespace vellicor {
namespace {

std::string StatisticsLine(const char* what, const Statistics& stats) {
    char line[160];
    std::snprintf(line, sizeof line, "%s: dE00 mean %.2f, 95th percentile %.2f, max %.2f", what,
                  stats.mean, stats.p95, stats.max);
    return line;
}

}  // namespace

void ChartSheet::SetPath(ChartFile file, const std::string& path) {
    paths_[static_cast<size_t>(file)] = path;
    Read();
}

void ChartSheet::SetMixedConditions(bool allowed) {
    mixedConditions_ = allowed;
    Read();
}

void ChartSheet::SetProofer(const std::string& path) {
    prooferPath_ = path;
    proofer_.clear();
    prooferFailure_ = Failure{};
    if (!path.empty()) {
        ReadProoferProfile(path, &proofer_, &prooferFailure_);
    }
}

int32_t ChartSheet::OutOfReach() const {
    if (!ready_ || proofer_.empty()) {
        return -1;
    }
    // The patches as the aim will take them once a profile is loaded.
    std::vector<ChartPatch> patches = report_.patches;
    const std::array<double, 3> targetWhite = XyzOfLab(report_.papers.target);
    const std::array<double, 3> printerWhite =
        XyzOfLab(report_.withAdjusted ? report_.papers.adjusted : report_.papers.printer);
    if (aim_ == kChartAimRelative || aim_ == kChartAimAbsolute) {
        for (ChartPatch& patch : patches) {
            patch.targetLab = LabRelativeTo(patch.targetLab, targetWhite);
            patch.printerLab = LabRelativeTo(
                patch.printerLab, aim_ == kChartAimRelative ? printerWhite : targetWhite);
        }
    }
    return BoundChartAims(proofer_, aim_, targetWhite, &patches);
}

void ChartSheet::Read() {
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
    request.mixedConditions = mixedConditions_;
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
    if (ConditionsDiffer()) {
        lines.push_back("Warning: " + report_.import.mixedConditions);
    }
    for (std::string& line : ChartPaperLines(report_)) {
        lines.push_back(std::move(line));
    }
    if (NeedsAim() && aim_ != kChartAimRelative && aim_ != kChartAimAbsolute) {
        std::string why = ChartAimExplanation(report_.papers);
        why[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(why[0])));
        lines.push_back(why + ".");
    }
    lines.push_back(StatisticsLine("Target - Printer", report_.printer));
    for (std::string& line : ChartRepeatLines(report_)) {
        lines.push_back(std::move(line));
    }
    if (report_.withAdjusted) {
        lines.push_back(StatisticsLine("Target - Printer(Adjusted)", report_.adjusted));
        lines.push_back("The correction starts from Printer(Adjusted).");
    }
    if (prooferFailure_.status != 0) {
        lines.push_back("Proofer: " + prooferFailure_.reason);
    } else if (const int32_t outside = OutOfReach(); outside >= 0) {
        lines.push_back("Proofer: " + std::to_string(outside) + " of " +
                        std::to_string(report_.patches.size()) +
                        " patches out of its reach, aimed at what it reaches");
    }
    return lines;
}

bool ChartSheet::CanCommit() const {
    return ready_ && prooferFailure_.status == 0 &&
           (!NeedsAim() || aim_ == kChartAimRelative || aim_ == kChartAimAbsolute);
}

int32_t ChartSheet::Commit(AdjustWork* work) const {
    if (!ready_ || prooferFailure_.status != 0) {
        return kCorrectionRejected;
    }
    if (const int32_t stored = StoreChartPatches(work, report_, aim_); stored != 0) {
        return stored;
    }
    work->chartProofer = proofer_;
    work->adjustMode = kModeChart;
    return 0;
}

}  // namespace vellicor
