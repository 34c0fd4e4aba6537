#include "measure/ChartImport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "colour/DeltaE.h"
#include "engine/ChartAdjustAim.h"

namespace vellicor {

namespace {

using Lab3 = std::array<double, 3>;

bool IsPaper(const std::array<double, 4>& cmyk) {
    return std::all_of(cmyk.begin(), cmyk.end(),
                       [](double v) { return std::abs(v) <= kCmykMatchTolerance; });
}

LabColour Colour(const Lab3& v) {
    return LabColour{v[0], v[1], v[2]};
}

// The papers of the target, printer and adjusted colours of the patches (the adjusted ones
// one per patch, or none).
ChartPapers FindPapers(const std::vector<ChartPatch>& patches, const std::vector<Lab3>& adjusted,
                       double tolerance) {
    ChartPapers papers;
    papers.tolerance = tolerance;
    std::vector<size_t> chosen;
    for (size_t i = 0; i < patches.size(); ++i) {
        if (IsPaper(patches[i].cmyk)) {
            chosen.push_back(i);
        }
    }
    papers.zeroInk = !chosen.empty();
    if (chosen.empty() && !patches.empty()) {
        size_t lightest = 0;
        for (size_t i = 1; i < patches.size(); ++i) {
            if (patches[i].targetLab[0] > patches[lightest].targetLab[0]) {
                lightest = i;
            }
        }
        chosen.push_back(lightest);
    }
    if (chosen.empty()) {
        return papers;
    }
    const double share = 1.0 / static_cast<double>(chosen.size());
    for (const size_t i : chosen) {
        for (size_t ch = 0; ch < 3; ++ch) {
            papers.target[ch] += share * patches[i].targetLab[ch];
            papers.printer[ch] += share * patches[i].printerLab[ch];
            if (!adjusted.empty()) {
                papers.adjusted[ch] += share * adjusted[i][ch];
            }
        }
    }
    const Lab3& startsFrom = adjusted.empty() ? papers.printer : papers.adjusted;
    papers.difference = DeltaE2000(Colour(papers.target), Colour(startsFrom));
    papers.differ = papers.difference > tolerance;
    return papers;
}

// Stores the patches, with the adjusted printer's colours in place of the printer's when
// there are any, the statistics of both and the papers.
void KeepPatches(std::vector<ChartPatch> asPrinted, const std::vector<Lab3>& adjusted,
                 ChartImportReport* report) {
    report->withAdjusted = !adjusted.empty();
    report->printer = MeasuredChartDeltaE(asPrinted);
    report->papers = FindPapers(asPrinted, adjusted, PaperTolerance(report->noise));
    if (report->withAdjusted) {
        for (size_t i = 0; i < asPrinted.size(); ++i) {
            asPrinted[i].printerLab = adjusted[i];
        }
        report->adjusted = MeasuredChartDeltaE(asPrinted);
    }
    report->patches = std::move(asPrinted);
}

std::string LabText(const Lab3& v) {
    char text[64];
    std::snprintf(text, sizeof text, "L* %.1f a* %.1f b* %.1f", v[0], v[1], v[2]);
    return text;
}

}  // namespace

double PaperTolerance(const ChartNoise& noise) {
    if (noise.source != NoiseSource::kRepeats) {
        return kPaperTolerance;
    }
    return std::max(kPaperTolerance, kWithinNoise * noise.deltaE);
}

std::string ChartAimExplanation(const ChartPapers& papers) {
    char difference[32];
    std::snprintf(difference, sizeof difference, "%.1f", papers.difference);
    return "the target's paper and the printer's differ by " + std::string(difference) +
           " dE00; choose the aim: relative, when the proofs are printed without paper "
           "simulation (each paper is taken as white), or absolute, when they simulate the "
           "target's paper (its colour is printed on the proof's)";
}

int32_t StoreChartPatches(AdjustWork* work, const ChartImportReport& report, int32_t aim) {
    if (report.papers.differ && aim != kChartAimRelative && aim != kChartAimAbsolute) {
        return kChartAimMissing;
    }
    work->chartMeasured = report.patches;
    work->chartPatches = report.patches;
    work->chartAim = aim;
    work->chartPapers = {report.papers.target,
                         report.withAdjusted ? report.papers.adjusted : report.papers.printer};
    work->chartPatchNames.clear();
    if (report.import.paired.size() == report.patches.size()) {
        for (const MeasurementPair& pair : report.import.paired) {
            work->chartPatchNames.push_back(PairLabel(pair));
        }
    }
    const bool fromRepeats = report.noise.source == NoiseSource::kRepeats;
    work->chartRepeatNoise = fromRepeats ? report.noise.deltaE : 0;
    work->chartRepeatedPatches = fromRepeats ? report.noise.repeatedPatches : 0;
    return 0;
}

int32_t ChartPatchesFromSpotRows(AdjustWork* work, int32_t rows, bool withAdjusted, int32_t aim,
                                 ChartImportReport* report) {
    *report = ChartImportReport{};
    const size_t count = static_cast<size_t>(std::clamp(rows, 0, kMeasurementRows));
    std::vector<ChartPatch> patches;
    std::vector<Lab3> adjusted;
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
    return StoreChartPatches(work, *report, aim);
}

int32_t ImportChartPatches(AdjustWork* work, const MeasurementImport& request, int32_t aim,
                           ChartImportReport* report) {
    int32_t status = ReadChartPatches(request, report);
    if (status == 0) {
        status = StoreChartPatches(work, *report, aim);
    }
    if (status == kChartAimMissing) {
        report->import.status = status;
        report->import.reason = ChartAimExplanation(report->papers);
    }
    return status;
}

int32_t ReadChartPatches(const MeasurementImport& request, ChartImportReport* report) {
    *report = ChartImportReport{};
    const int32_t status = ReadMeasurementPairs(request, &report->import);
    if (status != 0) {
        return status;
    }
    // Readings of one patch far apart are a misread, not noise: neither they nor their
    // average may steer the correction.
    const std::array<const std::string*, kPairedFiles> paths = {
        &request.targetPath, &request.printerPath, &request.adjustedPath};
    for (size_t f = 0; f < paths.size(); ++f) {
        if (!report->import.repeats[f].disagreements.empty()) {
            report->import.failedPath = *paths[f];
            report->import.reason = RepeatDisagreementReason(*paths[f], report->import.repeats[f]);
            report->import.status = kPatchPairingRefused;
            return kPatchPairingRefused;
        }
    }
    report->noise = NoiseOfRepeats(report->import.repeats);
    std::vector<ChartPatch> patches;
    std::vector<Lab3> adjusted;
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

std::vector<std::string> ChartPaperLines(const ChartImportReport& report) {
    const ChartPapers& papers = report.papers;
    if (report.patches.empty()) {
        return {};
    }
    std::string line = std::string("Paper") + (papers.zeroInk ? "" : " (the lightest patch)") +
                       ": target " + LabText(papers.target) + ", printer " +
                       LabText(papers.printer);
    if (report.withAdjusted) {
        line += ", adjusted printer " + LabText(papers.adjusted);
    }
    char difference[96];
    std::snprintf(difference, sizeof difference, "; they differ by %.2f dE00%s", papers.difference,
                  papers.differ ? "" : ", within the measuring noise");
    line += difference;
    // A tolerance the repeats widened is said, so that a reader sees why papers this far apart
    // still count as one.
    if (papers.tolerance > kPaperTolerance) {
        std::snprintf(difference, sizeof difference, " (up to %.2f dE00, from the repeats)",
                      papers.tolerance);
        line += difference;
    }
    return {line};
}

std::vector<std::string> ChartRepeatLines(const ChartImportReport& report) {
    if (report.patches.empty()) {
        return {};
    }
    static constexpr std::array<const char*, kPairedFiles> kFiles = {"target", "printer",
                                                                     "adjusted printer"};
    std::string spread;
    for (size_t f = 0; f < kFiles.size(); ++f) {
        const std::string text = RepeatSpreadText(kFiles[f], report.import.repeats[f]);
        if (!text.empty()) {
            spread += (spread.empty() ? "Repeated readings: " : "; ") + text;
        }
    }
    std::vector<std::string> lines;
    if (!spread.empty()) {
        lines.push_back(spread);
    }
    lines.push_back(ChartNoiseLine(report.noise));
    return lines;
}

}  // namespace vellicor
