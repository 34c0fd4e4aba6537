#pragma once
// What a verification found, as a section of a report page: the verdict per criterion with its
// limit, the patches beyond the limits, the proof label, and the trend of the figures over the
// checks of the same target and printer.

#include <string>
#include <vector>

#include "icc/AtomicFile.h"
#include "verify/ProofHistory.h"
#include "verify/ProofVerdict.h"

namespace vellicor {

struct VerificationReport {
    ProofVerification verification;
    std::vector<ProofPatch> patches;
    std::string label;
    std::string target;
    std::string printer;
    std::string wedge;
    std::vector<HistoryEntry> trend;  // oldest first, this check among them
};

// One small plot per criterion: its figure at each check, the limit drawn across; a check
// that failed the criterion is marked red.
std::string VerificationTrendSvg(const std::vector<HistoryEntry>& trend);

// The section (<section> ... </section>), to stand in any report page.
std::string VerificationSectionHtml(const VerificationReport& report);

// A page of its own for the section.
std::string VerificationReportHtml(const VerificationReport& report);
AtomicWriteResult WriteVerificationReportHtml(const std::string& path,
                                              const VerificationReport& report,
                                              OnExisting onExisting, std::string* reason = nullptr);

}  // namespace vellicor
