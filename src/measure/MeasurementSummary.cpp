#include "measure/MeasurementSummary.h"

#include "measure/MeasurementImport.h"
#include "measure/NumberText.h"

#include <vector>

#include "colour/DeltaE.h"

namespace vellicor {
namespace {

std::string FileLine(const MeasurementSummary::File& file) {
    std::string line = file.path + ": " + std::to_string(file.patches) + " patches";
    if (!file.sheetType.empty()) {
        line += ", " + file.sheetType;
    }
    if (file.tableCount > 1) {
        line +=
            ", table " + std::to_string(file.table + 1) + " of " + std::to_string(file.tableCount);
    }
    if (file.colour == CgatsColour::kSpectral) {
        const SpectralBands& bands = file.spectralBands;
        const double end = bands.startNm + bands.stepNm * (bands.count - 1);
        line += ", colours from spectra " + ShortText(bands.startNm) + "-" + ShortText(end) +
                " nm every " + ShortText(bands.stepNm) + " nm (D50, 2\u00b0)";
        if (file.spectralUnitScale) {
            line += " as fractions of 1";
        }
    } else if (file.colour == CgatsColour::kLab) {
        line += ", colours from LAB";
    } else {
        line += file.xyzUnitScale ? ", colours from XYZ (D50) on a scale of 1"
                                  : ", colours from XYZ (D50) on a scale of 100";
    }
    if (!file.measurementCondition.empty()) {
        line += ", measured " + file.measurementCondition;
    }
    if (file.decimalComma) {
        line += ", decimal commas";
    }
    return line;
}

}  // namespace

Statistics TargetPrinterDeltaE(std::span<const MeasurementPair> pairs) {
    std::vector<double> differences;
    differences.reserve(pairs.size());
    for (const MeasurementPair& pair : pairs) {
        differences.push_back(DeltaE2000({pair.target[0], pair.target[1], pair.target[2]},
                                         {pair.printer[0], pair.printer[1], pair.printer[2]}));
    }
    return StatisticsOf(differences);
}

MeasurementSummary::File SummariseCgatsFile(const std::string& path, const CgatsData& data) {
    MeasurementSummary::File file;
    file.path = path;
    file.sheetType = data.sheetType;
    file.patches = static_cast<int32_t>(data.patches.size());
    file.table = data.table;
    file.tableCount = data.tableCount;
    file.fields = data.fields;
    file.colour = data.colour;
    file.decimalComma = data.decimalComma;
    file.xyzUnitScale = data.xyzUnitScale;
    file.spectralBands = data.spectralBands;
    file.spectralUnitScale = data.spectralUnitScale;
    file.measurementCondition = data.measurementCondition;
    file.noise = RepeatSpread(data);
    return file;
}

MeasurementSummary SummariseMeasurements(const std::string& targetPath, const CgatsData& target,
                                         const std::string& printerPath, const CgatsData* printer,
                                         PairingKey key) {
    MeasurementSummary summary;
    summary.files.push_back(SummariseCgatsFile(targetPath, target));
    if (printer == nullptr) {
        return summary;
    }
    summary.files.push_back(SummariseCgatsFile(printerPath, *printer));
    summary.mixedConditions = MixedConditionsReason(
        {targetPath, printerPath}, {target.measurementCondition, printer->measurementCondition});
    std::vector<MeasurementPair> pairs;
    summary.pairingStatus = PairPatches(target, *printer, nullptr, key, &pairs, &summary.pairing);
    if (summary.pairingStatus == 0) {
        summary.pairs = static_cast<int32_t>(pairs.size());
        summary.deltaE = TargetPrinterDeltaE(pairs);
    }
    return summary;
}

std::vector<std::string> FormatMeasurementSummary(const MeasurementSummary& summary) {
    std::vector<std::string> lines;
    for (const MeasurementSummary::File& file : summary.files) {
        lines.push_back(FileLine(file));
        std::string fields = "  fields:";
        for (const std::string& field : file.fields) {
            fields += " " + field;
        }
        lines.push_back(fields);
        const MeasuringNoise& noise = file.noise;
        if (noise.repeatedPatches > 0) {
            lines.push_back("  measuring noise: " + std::to_string(noise.repeatedPatches) +
                            (noise.repeatedPatches == 1 ? " patch" : " patches") +
                            " read more than once (" + std::to_string(noise.readings) +
                            " readings), dE00 from their mean " + FixedText(noise.spread.mean, 2) +
                            " mean, " + FixedText(noise.spread.p95, 2) + " 95th percentile, " +
                            FixedText(noise.spread.max, 2) + " max");
        }
    }
    if (summary.files.size() < 2) {
        return lines;
    }
    if (!summary.mixedConditions.empty()) {
        lines.push_back("warning: " + summary.mixedConditions);
    }
    if (summary.pairingStatus != 0) {
        lines.push_back("not paired: " + summary.pairing.reason);
        return lines;
    }
    const PairingReport& pairing = summary.pairing;
    std::string paired =
        std::to_string(summary.pairs) + " pairs by " + (pairing.byId ? "SAMPLE_ID" : "CMYK");
    if (!pairing.keyNote.empty()) {
        paired += " (" + pairing.keyNote + ")";
    }
    lines.push_back(paired);
    const size_t unmatchedTarget = pairing.unmatched[0].size();
    const size_t unmatchedPrinter = pairing.unmatched[1].size();
    if (unmatchedTarget + unmatchedPrinter > 0) {
        lines.push_back("unpaired: " + std::to_string(unmatchedTarget) + " target, " +
                        std::to_string(unmatchedPrinter) + " printer patches");
    }
    if (!pairing.duplicates.empty()) {
        lines.push_back(std::to_string(pairing.duplicates.size()) +
                        " repeated keys (repeated CMYK are averaged)");
    }
    const Statistics& d = summary.deltaE;
    lines.push_back("dE00 target - printer: mean " + FixedText(d.mean, 2) + ", 95th percentile " +
                    FixedText(d.p95, 2) + ", max " + FixedText(d.max, 2));
    return lines;
}

}  // namespace vellicor
