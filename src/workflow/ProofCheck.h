#pragma once
// One verification from files, as both faces make it: the criteria set, the proof's
// measurements and their aims, the wedge, the verdict, the label, and the check appended to
// the history with the trend it now belongs to.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "base/Failure.h"
#include "report/VerificationReport.h"
#include "verify/ProofHistory.h"
#include "verify/ProofVerdict.h"

namespace vellicor {

inline constexpr char kDefaultCriteriaSet[] = "iso12647-7-2016";
inline constexpr char kCriteriaErrorMessage[] = "Error: Can not read the criteria set.";
inline constexpr char kTargetProfileErrorMessage[] = "Error: Can not read the target profile.";

struct ProofCheckRequest {
    std::string proofPath;  // the proof's measurements; or, with `measured`, the patches read
    bool measured = false;
    std::vector<ProofPatch> measuredProof;
    std::string targetPath;        // measured aims; or
    bool mixedConditions = false;  // measured aims and proof measured under other conditions
    std::string profilePath;       // the target profile
    bool absoluteAim = true;
    std::string criteria;     // a shipped set's id, a user's set or a file; empty: the default
    std::string wedge;        // empty: the proof's patches as they are
    std::string printerName;  // empty: the proof file's name, or "measured proof"
    std::string historyPath;  // empty: the user's (HistoryPath())
    std::time_t when = 0;
};

struct ProofCheckResult {
    std::string message;  // the system's message when the check could not be made
    Failure failure;      // its cause
    std::vector<ProofPatch> patches;
    ProofVerification verification;
    std::string target;
    std::string wedge;
    std::string printer;
    std::string label;
    // How measured aims and the proof differ in their measurement conditions (refused, or used
    // together); empty when they agree.
    std::string mixedConditions;
    std::string historyProblem;       // why the check is not in the history; empty when it is
    std::vector<HistoryEntry> trend;  // this target and printer, this check last
};

// Returns 0 when the check was made (whatever its verdict), else the status of what could not
// be read, with the message and the cause in the result.
int32_t CheckProof(const ProofCheckRequest& request, ProofCheckResult* result);

VerificationReport VerificationReportOf(const ProofCheckResult& result);

}  // namespace vellicor
