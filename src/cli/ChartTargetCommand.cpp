#include "cli/ChartTargetCommand.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/PrintableText.h"
#include "measure/ChartTarget.h"

namespace vellicor::cli {
namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

int Usage(const std::string& error) {
    std::fprintf(stderr, "%s: %s\n%s", kProgramName, Printable(error).c_str(),
                 CommandUsage(Command::kChartTarget).c_str());
    return kExitUsage;
}

}  // namespace

int RunChartTarget(const Options& o) {
    ChartTargetRequest request;
    std::string reason;
    if (!ParseChartChoice(o.chart, &request.kind, &request.patches, &reason)) {
        return Usage(reason);
    }
    if (o.output.empty()) {
        return Usage("chart-target needs -o NAME, the name of the chart's files");
    }
    if (!o.profile.empty() && request.kind != ChartKind::kGenerated) {
        return Usage("--profile chooses the patches of a number of patches, not of " + o.chart);
    }
    request.profile = o.profile;
    request.instrument = o.instrument;
    request.outputBase = o.output;
    request.replace = o.force;
    // The helpers' own progress and messages, as they come: their line ends and carriage
    // returns (progress counters) pass, every other control character is escaped.
    request.onOutput = [](std::string_view text) {
        std::fputs(PrintableLines(text).c_str(), stderr);
        std::fflush(stderr);
    };
    ChartTargetReport report;
    if (MakeChartTarget(request, &report) != 0) {
        std::fprintf(stderr, "%s: the chart could not be made\n%s: %s\n", kProgramName,
                     kProgramName, Printable(report.reason).c_str());
        return kExitFailed;
    }
    std::printf("%s: %d patches on %d page%s for reading, and the chart's layout\n",
                Printable(report.ti2Path).c_str(), report.patchCount, report.pageCount,
                report.pageCount == 1 ? "" : "s");
    for (const std::string& page : report.pagePaths) {
        std::printf("  page: %s\n", Printable(page).c_str());
    }
    std::printf(
        "Print the page%s through the workflow being checked: the same RIP or driver, paper,\n"
        "and the profile as in production, with no colour management applied to the page\n"
        "itself (its CMYK values go to the printer as they stand). Let the print dry, then\n"
        "read it with: vellicor-cli measure --chart %s -o %s.ti3\n",
        report.pagePaths.size() == 1 ? "" : "s", Printable(report.ti2Path).c_str(),
        Printable(o.output).c_str());
    return 0;
}

}  // namespace vellicor::cli
