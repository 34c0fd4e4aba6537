#include "measure/MeasurementImport.h"

namespace vellicor {
namespace {

int32_t ReadOne(const std::string& path, CgatsData* data, MeasurementImportReport* report) {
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

}  // namespace

int32_t ImportMeasurements(AdjustWork* work, const MeasurementImport& request,
                           MeasurementImportReport* report) {
    *report = MeasurementImportReport{};
    CgatsData target;
    CgatsData printer;
    CgatsData adjusted;
    const bool withAdjusted = !request.adjustedPath.empty();
    int32_t status = ReadOne(request.targetPath, &target, report);
    if (status == 0) {
        status = ReadOne(request.printerPath, &printer, report);
    }
    if (status == 0 && withAdjusted) {
        status = ReadOne(request.adjustedPath, &adjusted, report);
    }
    if (status != 0) {
        return status;
    }
    std::vector<MeasurementPair> pairs;
    status = PairPatches(target, printer, withAdjusted ? &adjusted : nullptr, request.key, &pairs,
                         &report->pairing);
    if (status != 0) {
        report->reason = report->pairing.reason;
        return status;
    }
    report->pairs = static_cast<int32_t>(pairs.size());
    status = SelectRows(pairs, request.mode, request.rows, &report->rows, &report->reason);
    if (status != 0) {
        return status;
    }
    status =
        StorePairsInRecord(work, request.mode, pairs, report->rows, withAdjusted, &report->stored);
    if (status != 0) {
        report->reason = report->stored.reason;
    }
    return status;
}

}  // namespace vellicor
