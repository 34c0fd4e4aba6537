#include "cli/VerifyCommand.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "cli/PrintableText.h"
#include "icc/AtomicFile.h"
#include "measure/SheetInteraction.h"
#include "report/VerificationReport.h"
#include "verify/ProofCriteria.h"
#include "verify/ProofHistory.h"
#include "verify/ProofLabel.h"
#include "verify/ProofVerdict.h"
#include "workflow/ProofCheck.h"

namespace vellicor::cli {
namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
// A check that was made and did not pass: told apart from a check that could not be made.
constexpr int kExitNotPassed = 3;
// A line of the patches beyond a limit names the worst few.
constexpr size_t kPatchesShown = 8;

int Fail(const std::string& message, const std::string& cause) {
    std::fprintf(stderr, "%s: %s\n", kProgramName, message.c_str());
    if (!cause.empty()) {
        std::fprintf(stderr, "%s: %s\n", kProgramName, Printable(cause).c_str());
    }
    return kExitFailed;
}

std::string Fixed(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

std::string Padded(const std::string& text, size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string Date(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

int ListHistory(const Options& o) {
    std::vector<HistoryEntry> entries;
    int32_t skipped = 0;
    Failure failure;
    const std::string path = HistoryPath();
    if (ReadHistory(path, &entries, &skipped, &failure) != 0) {
        return Fail(kReadErrorMessage, failure.reason);
    }
    int shown = 0;
    for (const HistoryEntry& e : entries) {
        if (!o.printerName.empty() && e.printer != o.printerName) {
            continue;
        }
        ++shown;
        std::printf("%s  %s  %s  target %s  printer %s  dE00 mean %.2f max %.2f\n",
                    Date(e.when).c_str(), VerdictWord(e.passed), Printable(e.criteria).c_str(),
                    Printable(e.target).c_str(), Printable(e.printer).c_str(), e.mean, e.max);
    }
    if (shown == 0) {
        std::printf("no verifications in %s\n", Printable(path).c_str());
    }
    if (skipped > 0) {
        std::fprintf(stderr, "%s: %d unfinished or altered line%s of %s passed over\n",
                     kProgramName, skipped, skipped == 1 ? "" : "s", Printable(path).c_str());
    }
    return 0;
}

void PrintVerification(const ProofVerification& v, const std::vector<ProofPatch>& patches) {
    std::printf("criteria: %s (%s)\n", Printable(v.setName).c_str(),
                Printable(v.setSource).c_str());
    size_t nameWidth = 0;
    size_t patchesWidth = 0;
    for (const CriterionResult& r : v.results) {
        nameWidth = std::max(nameWidth, Printable(r.criterion.name).size());
        patchesWidth = std::max(patchesWidth, Printable(PatchesText(r.criterion)).size());
    }
    int passed = 0;
    for (const CriterionResult& r : v.results) {
        const ProofCriterion& c = r.criterion;
        const std::string statistic =
            std::string(StatisticWord(c.statistic)) + " " + std::string(MetricWord(c.metric));
        std::printf("%s  %s  %-10s %6s  <= %5s  %s\n", Padded(Printable(c.name), nameWidth).c_str(),
                    Padded(Printable(PatchesText(c)), patchesWidth).c_str(), statistic.c_str(),
                    r.patches > 0 ? Fixed(r.value).c_str() : "-", Fixed(c.limit).c_str(),
                    VerdictWord(r.passed));
        passed += r.passed ? 1 : 0;
        if (!r.note.empty()) {
            std::printf("  %s\n", Printable(r.note).c_str());
        }
        if (!r.passed && !r.over.empty()) {
            std::string over;
            for (size_t n = 0; n < r.over.size() && n < kPatchesShown; ++n) {
                const ProofPatch& p = patches[static_cast<size_t>(r.over[n])];
                over += (over.empty() ? "" : ", ") + PatchLabel(p) + " " +
                        Fixed(MetricOf(c.metric, p.aim, p.proof));
            }
            if (r.over.size() > kPatchesShown) {
                over += " and " + std::to_string(r.over.size() - kPatchesShown) + " more";
            }
            std::printf("  beyond the limit: %s\n", Printable(over).c_str());
        }
    }
    std::printf("verdict: %s (%d of %zu criteria passed)\n", VerdictWord(v.passed), passed,
                v.results.size());
    std::string worst;
    for (const int32_t i : v.worst) {
        const ProofPatch& p = patches[static_cast<size_t>(i)];
        worst +=
            (worst.empty() ? "" : ", ") + PatchLabel(p) + " " + Fixed(DeltaE2000(p.aim, p.proof));
    }
    std::printf("dE00 over %d patches: mean %.2f, 95th percentile %.2f, max %.2f\n",
                static_cast<int>(v.deltaE00.count), v.deltaE00.mean, v.deltaE00.p95,
                v.deltaE00.max);
    std::printf("worst patches (dE00): %s\n", Printable(worst).c_str());
}

}  // namespace

int RunVerify(const Options& o) {
    if (o.history) {
        return ListHistory(o);
    }
    if (o.aimGiven && o.profile.empty()) {
        // Measured aims are what they are: no colorimetry to choose.
        std::fprintf(stderr, "%s: --aim goes with --profile\n%s", kProgramName,
                     CommandUsage(o.command).c_str());
        return kExitUsage;
    }
    const OnExisting onExisting = o.force ? OnExisting::kReplace : OnExisting::kRefuse;
    if (!o.report.empty()) {
        std::string cause;
        const AtomicWriteResult checked = CheckOutputFile(o.report, onExisting, &cause);
        if (checked != AtomicWriteResult::kOk) {
            return Fail(kGenerateErrorMessage, checked == AtomicWriteResult::kExists
                                                   ? cause + " (use --force to replace it)"
                                                   : cause);
        }
    }
    ProofCheckRequest request;
    request.proofPath = o.printer;
    request.targetPath = o.target;
    request.profilePath = o.profile;
    request.absoluteAim = o.absoluteAim;
    request.criteria = o.criteria;
    request.wedge = o.wedge;
    request.printerName = o.printerName;
    request.when = std::time(nullptr);
    ProofCheckResult result;
    if (CheckProof(request, &result) != 0) {
        return Fail(result.message, result.reason);
    }
    const ProofVerification& v = result.verification;
    PrintVerification(v, result.patches);
    if (o.label) {
        std::printf("%s\n", Printable(result.label).c_str());
    }
    // The history is the user's record of the printer: a check it cannot keep is said, and
    // the verdict still stands.
    if (!result.historyProblem.empty()) {
        std::fprintf(stderr, "%s: the check was not added to the history: %s\n", kProgramName,
                     Printable(result.historyProblem).c_str());
    }
    if (!o.report.empty()) {
        std::string reason;
        if (WriteVerificationReportHtml(o.report, VerificationReportOf(result), onExisting,
                                        &reason) != AtomicWriteResult::kOk) {
            return Fail(kGenerateErrorMessage, o.report + ": " + reason);
        }
        std::printf("report: %s\n", Printable(o.report).c_str());
    }
    return v.passed ? 0 : kExitNotPassed;
}

}  // namespace vellicor::cli
