#include "measure/MeasurementImport.h"

#include <array>
#include <utility>

#include "measure/NumberText.h"

namespace vellicor {
namespace {

int32_t ReadOne(const std::string& path, const CgatsData* read, CgatsData* data,
                MeasurementImportReport* report) {
    if (read != nullptr) {
        *data = *read;
        return 0;
    }
    const int32_t status = ReadCgatsFile(path, data, &report->read);
    if (status != 0) {
        report->failedPath = path;
        report->reason = path;
        if (report->read.line > 0) {
            report->reason += ", line " + std::to_string(report->read.line);
        }
        report->reason += ": " + report->read.reason;
    }
    return status;
}

std::string JoinedFields(const std::vector<std::string>& fields) {
    std::string text;
    for (const std::string& field : fields) {
        text += (text.empty() ? "" : " ") + field;
    }
    return text;
}

}  // namespace

namespace {

int32_t ReadPairs(const MeasurementImport& request, MeasurementImportReport* report) {
    *report = MeasurementImportReport{};
    CgatsData target;
    CgatsData printer;
    CgatsData adjusted;
    const bool withAdjusted = !request.adjustedPath.empty();
    int32_t status = ReadOne(request.targetPath, request.targetData, &target, report);
    if (status == 0) {
        status = ReadOne(request.printerPath, request.printerData, &printer, report);
    }
    if (status == 0 && withAdjusted) {
        status = ReadOne(request.adjustedPath, nullptr, &adjusted, report);
    }
    if (status != 0) {
        return status;
    }
    // Spot colours and charts are placed by their CMYK: a file of colours alone cannot say where.
    if (request.mode != kModeAccurate) {
        const std::array<std::pair<const std::string*, const CgatsData*>, 3> files{
            {{&request.targetPath, &target},
             {&request.printerPath, &printer},
             {&request.adjustedPath, withAdjusted ? &adjusted : nullptr}}};
        for (const auto& [path, data] : files) {
            if (data != nullptr && !data->hasCmyk) {
                report->failedPath = *path;
                report->reason = *path +
                                 ": no table holds CMYK_C, CMYK_M, CMYK_Y and CMYK_K, which "
                                 "spot colours and charts need (fields: " +
                                 JoinedFields(data->fields) + ")";
                return kDataFileInvalid;
            }
        }
    }
    {
        std::vector<std::string> paths{request.targetPath, request.printerPath};
        std::vector<std::string> conditions{target.measurementCondition,
                                            printer.measurementCondition};
        if (withAdjusted) {
            paths.push_back(request.adjustedPath);
            conditions.push_back(adjusted.measurementCondition);
        }
        report->mixedConditions = MixedConditionsReason(paths, conditions);
        if (!report->mixedConditions.empty() && !request.mixedConditions) {
            report->reason = report->mixedConditions;
            report->pairing.reason = report->reason;
            return kPatchPairingRefused;
        }
    }
    const std::pair<const std::string*, const CgatsData*> read[] = {
        {&request.targetPath, &target},
        {&request.printerPath, &printer},
        {&request.adjustedPath, withAdjusted ? &adjusted : nullptr}};
    for (const auto& [path, data] : read) {
        if (data != nullptr && data->colour == CgatsColour::kXyz) {
            report->xyzScales.push_back(*path + ": colours from XYZ (D50) on a scale of " +
                                        (data->xyzUnitScale ? "1" : "100"));
        }
    }
    const std::array<const CgatsData*, kPairedFiles> files{&target, &printer,
                                                           withAdjusted ? &adjusted : nullptr};
    for (size_t f = 0; f < files.size(); ++f) {
        if (files[f] != nullptr && files[f]->hasCmyk) {
            report->repeats[f] = RepeatSpread(*files[f]);
        }
    }
    status = PairPatches(target, printer, withAdjusted ? &adjusted : nullptr, request.key,
                         &report->paired, &report->pairing);
    if (status != 0) {
        report->reason = report->pairing.reason;
        return status;
    }
    report->pairs = static_cast<int32_t>(report->paired.size());
    return 0;
}

}  // namespace

int32_t ReadMeasurementPairs(const MeasurementImport& request, MeasurementImportReport* report) {
    const int32_t status = ReadPairs(request, report);
    if (report != nullptr) {
        report->status = status;
    }
    return status;
}

std::string MixedConditionsReason(const std::vector<std::string>& paths,
                                  const std::vector<std::string>& conditions) {
    std::string first;
    bool differ = false;
    for (const std::string& condition : conditions) {
        if (condition.empty()) {
            continue;
        }
        if (first.empty()) {
            first = condition;
        } else if (condition != first) {
            differ = true;
        }
    }
    if (!differ) {
        return {};
    }
    std::string named;
    for (size_t i = 0; i < paths.size() && i < conditions.size(); ++i) {
        if (!conditions[i].empty()) {
            named += (named.empty() ? "" : ", ") + paths[i] + " " + conditions[i];
        }
    }
    return "the files were measured under different conditions (" + named +
           "), which see fluorescent paper and inks differently; measure them alike, or use "
           "them together on purpose";
}

std::string PairLabel(const MeasurementPair& pair) {
    if (!pair.id.empty()) {
        return pair.id;
    }
    if (!pair.name.empty()) {
        return pair.name;
    }
    std::string label;
    // The leading blanks of the later entries separate the values, which gives "C 10 M 0 Y 40 K 0"
    // without a trailing blank.
    static constexpr std::array<const char*, 4> kInks = {"C ", " M ", " Y ", " K "};
    for (size_t i = 0; i < kInks.size(); ++i) {
        label += kInks[i] + ShortText(pair.cmyk[i]);
    }
    return label;
}

namespace {

int32_t ImportSteps(AdjustWork* work, const MeasurementImport& request,
                    MeasurementImportReport* report) {
    int32_t status = ReadMeasurementPairs(request, report);
    if (status != 0) {
        return status;
    }
    const std::vector<MeasurementPair>& pairs = report->paired;
    status = SelectRows(pairs, request.mode, request.rows, &report->rows, report);
    if (status != 0) {
        return status;
    }
    const bool withAdjusted = !request.adjustedPath.empty();
    status =
        StorePairsInRecord(work, request.mode, pairs, report->rows, withAdjusted, &report->stored);
    if (status != 0) {
        report->reason = report->stored.reason;
    }
    return status;
}

}  // namespace

int32_t ImportMeasurements(AdjustWork* work, const MeasurementImport& request,
                           MeasurementImportReport* report) {
    const int32_t status = ImportSteps(work, request, report);
    if (report != nullptr) {
        report->status = status;
    }
    return status;
}

}  // namespace vellicor
