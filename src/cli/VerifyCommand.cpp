// vellicor-cli verify: does a proof pass a print standard's tolerances, and the history of
// such checks.

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "cli/CommandOutput.h"
#include "cli/Commands.h"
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

// A line of the patches beyond a limit names the worst few.
constexpr size_t kPatchesShown = 8;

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

int ListHistory(const Options& o, const Console& io) {
    std::vector<HistoryEntry> entries;
    int32_t skipped = 0;
    Failure failure;
    const std::string path = HistoryPath();
    if (ReadHistory(path, &entries, &skipped, &failure) != 0) {
        return FailCauseAfter(io, kReadErrorMessage, failure.reason);
    }
    int shown = 0;
    for (const HistoryEntry& e : entries) {
        if (!o.printerName.empty() && e.printer != o.printerName) {
            continue;
        }
        ++shown;
        std::fprintf(io.out, "%s  %s  %s  target %s  printer %s  dE00 mean %.2f max %.2f\n",
                     Date(e.when).c_str(), VerdictWord(e.passed), Printable(e.criteria).c_str(),
                     Printable(e.target).c_str(), Printable(e.printer).c_str(), e.mean, e.max);
    }
    if (shown == 0) {
        std::fprintf(io.out, "no verifications in %s\n", Printable(path).c_str());
    }
    if (skipped > 0) {
        std::fprintf(io.err, "%s: %d unfinished or altered line%s of %s passed over\n",
                     kProgramName, skipped, skipped == 1 ? "" : "s", Printable(path).c_str());
    }
    return 0;
}

void PrintVerification(const Console& io, const ProofVerification& v,
                       const std::vector<ProofPatch>& patches) {
    std::fprintf(io.out, "criteria: %s (%s)\n", Printable(v.setName).c_str(),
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
        std::fprintf(io.out, "%s  %s  %-10s %6s  <= %5s  %s\n",
                     Padded(Printable(c.name), nameWidth).c_str(),
                     Padded(Printable(PatchesText(c)), patchesWidth).c_str(), statistic.c_str(),
                     r.patches > 0 ? Fixed(r.value).c_str() : "-", Fixed(c.limit).c_str(),
                     VerdictWord(r.passed));
        passed += r.passed ? 1 : 0;
        if (!r.note.empty()) {
            std::fprintf(io.out, "  %s\n", Printable(r.note).c_str());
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
            std::fprintf(io.out, "  beyond the limit: %s\n", Printable(over).c_str());
        }
    }
    std::fprintf(io.out, "verdict: %s (%d of %zu criteria passed)\n", VerdictWord(v.passed), passed,
                 v.results.size());
    std::string worst;
    for (const int32_t i : v.worst) {
        const ProofPatch& p = patches[static_cast<size_t>(i)];
        worst +=
            (worst.empty() ? "" : ", ") + PatchLabel(p) + " " + Fixed(DeltaE2000(p.aim, p.proof));
    }
    std::fprintf(io.out, "dE00 over %d patches: mean %.2f, 95th percentile %.2f, max %.2f\n",
                 static_cast<int>(v.deltaE00.count), v.deltaE00.mean, v.deltaE00.p95,
                 v.deltaE00.max);
    std::fprintf(io.out, "worst patches (dE00): %s\n", Printable(worst).c_str());
}

// Prints one line per criterion, the verdict and the worst patches (and with --label the
// proof label), appends the check to the history, and with --report writes the page. Returns
// 0 when every criterion passes, 3 when one fails, 1 when the check could not be made; with
// --history lists the checks made so far.
int RunVerify(const Options& o, const Console& io) {
    if (o.history) {
        return ListHistory(o, io);
    }
    if (o.aimGiven && o.profile.empty()) {
        // Measured aims are what they are: no colorimetry to choose.
        return UsageError(io, o.command, "--aim goes with --profile");
    }
    const OnExisting onExisting = o.force ? OnExisting::kReplace : OnExisting::kRefuse;
    if (!o.report.empty()) {
        std::string cause;
        const AtomicWriteResult checked = CheckOutputFile(o.report, onExisting, &cause);
        if (checked != AtomicWriteResult::kOk) {
            return FailCauseAfter(io, kGenerateErrorMessage,
                                  checked == AtomicWriteResult::kExists
                                      ? cause + " (use --force to replace it)"
                                      : cause);
        }
    }
    ProofCheckRequest request;
    request.proofPath = o.printer;
    request.targetPath = o.target;
    request.mixedConditions = o.mixedConditions;
    request.profilePath = o.profile;
    request.absoluteAim = o.absoluteAim;
    request.criteria = o.criteria;
    request.wedge = o.wedge;
    request.printerName = o.printerName;
    request.when = std::time(nullptr);
    ProofCheckResult result;
    if (CheckProof(request, &result) != 0) {
        return FailCauseAfter(io, result.message, result.failure.reason);
    }
    if (!result.mixedConditions.empty()) {
        std::fprintf(io.out, "warning: %s\n", Printable(result.mixedConditions).c_str());
    }
    const ProofVerification& v = result.verification;
    PrintVerification(io, v, result.patches);
    if (o.label) {
        std::fprintf(io.out, "%s\n", Printable(result.label).c_str());
    }
    // The history is the user's record of the printer: a check it cannot keep is said, and
    // the verdict still stands.
    if (!result.historyProblem.empty()) {
        std::fprintf(io.err, "%s: the check was not added to the history: %s\n", kProgramName,
                     Printable(result.historyProblem).c_str());
    }
    if (!o.report.empty()) {
        std::string reason;
        if (WriteVerificationReportHtml(o.report, VerificationReportOf(result), onExisting,
                                        &reason) != AtomicWriteResult::kOk) {
            return FailCauseAfter(io, kGenerateErrorMessage, o.report + ": " + reason);
        }
        std::fprintf(io.out, "report: %s\n", Printable(o.report).c_str());
    }
    return v.passed ? 0 : kExitNotPassed;
}

constexpr std::array<OptionChoice, 2> kAims = {{
    {"relative", 1},
    {"absolute", 2},
}};

// The aim as a target profile (or measured, with --target), the criteria set, the wedge, the
// proof printer's name in the history; --history lists the checks instead of making one.
constexpr OptionRow kProofOption = {.name = "--printer",
                                    .value = OptionValue::kText,
                                    .argument = "FILE",
                                    .operand = "PROOF",
                                    .help = "the proof's measurements (CGATS, IT8 or .ti3)",
                                    .required = true,
                                    .waiver = &Options::history,
                                    .text = &Options::printer};
constexpr OptionRow kAimMeasurementsOption = {
    .name = "--target",
    .value = OptionValue::kText,
    .argument = "FILE",
    .help = "the aims as measurements (a press sheet, a characterisation data set)",
    .required = true,
    .unless = "--profile",
    .waiver = &Options::history,
    .text = &Options::target};
constexpr OptionRow kAimProfileOption = {.name = "--profile",
                                         .value = OptionValue::kText,
                                         .argument = "FILE",
                                         .help = "the aims as a target profile",
                                         .required = true,
                                         .unless = "--target",
                                         .waiver = &Options::history,
                                         .text = &Options::profile};
// --aim belongs to --profile: measured aims have no colorimetry to choose.
constexpr OptionRow kAimOption = {.name = "--aim",
                                  .value = OptionValue::kChoice,
                                  .choices = kAims,
                                  .with = "--profile",
                                  .store = [](Options& o, int v) {
                                      o.absoluteAim = v == 2;
                                      o.aimGiven = true;
                                  }};
constexpr OptionRow kCriteriaOption = {.name = "--criteria",
                                       .value = OptionValue::kText,
                                       .argument = "NAME|FILE",
                                       .text = &Options::criteria};
constexpr OptionRow kWedgeOption = {.name = "--wedge",
                                    .value = OptionValue::kText,
                                    .argument = "NAME|FILE",
                                    .text = &Options::wedge};
constexpr OptionRow kPrinterNameOption = {.name = "--printer-name",
                                          .value = OptionValue::kText,
                                          .argument = "NAME",
                                          .text = &Options::printerName};
constexpr OptionRow kHistoryOption = {.name = "--history", .flag = &Options::history};
constexpr std::array<OptionUse, 12> kVerifyOptions = {{
    {&kProofOption},
    {&kAimMeasurementsOption},
    {&kMixedConditionsOption},
    {&kAimProfileOption},
    {&kAimOption},
    {&kCriteriaOption},
    {&kWedgeOption},
    {&kPrinterNameOption},
    {&kHistoryOption},
    {&kReportOption},
    {&kLabelOption},
    {&kForceOption},
}};

}  // namespace

const CommandRow kVerifyCommand = {
    .word = "verify", .operandWords = "no operands", .options = kVerifyOptions, .run = RunVerify};

}  // namespace vellicor::cli
