#include "workflow/ProofCheck.h"

#include <filesystem>
#include <utility>

#include "measure/SheetInteraction.h"
#include "verify/ProofCriteria.h"
#include "verify/ProofInputs.h"
#include "verify/ProofLabel.h"

namespace vellicor {
namespace {

int32_t Refuse(int32_t status, const char* message, Failure failure, ProofCheckResult* result) {
    result->message = message;
    result->failure = std::move(failure);
    return status;
}

}  // namespace

int32_t CheckProof(const ProofCheckRequest& request, ProofCheckResult* result) {
    *result = ProofCheckResult{};
    CriteriaSet set;
    Failure criteriaReport;
    const std::string criteria = request.criteria.empty() ? kDefaultCriteriaSet : request.criteria;
    if (const int32_t status = FindCriteriaSet(criteria, &set, &criteriaReport); status != 0) {
        return Refuse(status, kCriteriaErrorMessage, std::move(criteriaReport), result);
    }
    Failure failure;
    if (request.measured) {
        result->patches = request.measuredProof;
    }
    if (!request.targetPath.empty()) {
        const int32_t status =
            request.measured ? AimsFromMeasurements(request.targetPath, result->patches, &failure)
                             : ProofPatchesFromFiles(request.targetPath, request.proofPath,
                                                     request.mixedConditions, &result->patches,
                                                     &result->mixedConditions, &failure);
        if (status != 0) {
            return Refuse(status, kReadErrorMessage, std::move(failure), result);
        }
        result->target = std::filesystem::path(request.targetPath).filename().string();
    } else {
        if (!request.measured) {
            if (const int32_t status =
                    ProofPatchesFromFile(request.proofPath, &result->patches, &failure);
                status != 0) {
                return Refuse(status, kReadErrorMessage, std::move(failure), result);
            }
        }
        const AimIntent intent = request.absoluteAim ? AimIntent::kAbsolute : AimIntent::kRelative;
        if (const int32_t status = AimsFromProfile(request.profilePath, intent, result->patches,
                                                   &result->target, &failure);
            status != 0) {
            return Refuse(status, kTargetProfileErrorMessage, std::move(failure), result);
        }
        result->target += request.absoluteAim ? " (absolute)" : " (relative)";
    }
    if (!request.wedge.empty()) {
        ProofWedge wedge;
        int32_t status = ReadProofWedge(request.wedge, &wedge, &failure);
        if (status == 0) {
            status = SelectWedgePatches(wedge, &result->patches, &failure);
        }
        if (status != 0) {
            return Refuse(status, kReadErrorMessage, std::move(failure), result);
        }
        result->wedge = wedge.name;
    } else {
        result->wedge = WedgeNameOf(result->patches);
    }
    result->verification = VerifyProof(result->patches, set);
    result->printer = !request.printerName.empty() ? request.printerName
                      : request.measured           ? std::string("measured proof")
                                         : std::filesystem::path(request.proofPath).stem().string();
    result->label = ProofLabel(result->verification, {request.when, result->target, result->wedge});

    const std::string history = request.historyPath.empty() ? HistoryPath() : request.historyPath;
    const HistoryEntry entry =
        HistoryEntryOf(result->verification, request.when, result->target, result->printer);
    if (AppendHistory(history, entry, &failure) != 0) {
        result->historyProblem = failure.reason;
    }
    std::vector<HistoryEntry> entries;
    int32_t skipped = 0;
    if (ReadHistory(history, &entries, &skipped, &failure) == 0) {
        result->trend = EntriesOf(entries, result->target, result->printer);
    }
    if (result->trend.empty()) {
        result->trend = {entry};
    }
    return 0;
}

VerificationReport VerificationReportOf(const ProofCheckResult& result) {
    VerificationReport report;
    report.verification = result.verification;
    report.patches = result.patches;
    report.label = result.label;
    report.target = result.target;
    report.printer = result.printer;
    report.wedge = result.wedge;
    report.trend = result.trend;
    return report;
}

}  // namespace vellicor
