// vellicor-cli chart-target: a chart to print through the workflow being checked and read
// with a strip or scanning instrument, made by ArgyllCMS targen and printtarg.

#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/CommandOutput.h"
#include "cli/Commands.h"
#include "cli/PrintableText.h"
#include "measure/ChartTarget.h"

namespace vellicor::cli {
namespace {

// Makes the chart's patch set, its pages and its .ti2, printing what the helpers print and,
// at the end, how the pages must be printed.
int RunChartTarget(const Options& o, const Console& io) {
    ChartTargetRequest request;
    std::string reason;
    if (!ParseChartChoice(o.chart, &request.kind, &request.patches, &reason)) {
        return UsageError(io, o.command, reason);
    }
    if (o.output.empty()) {
        return UsageError(io, o.command,
                          "chart-target needs -o NAME, the name of the chart's files");
    }
    if (!o.profile.empty() && request.kind != ChartKind::kGenerated) {
        return UsageError(
            io, o.command,
            "--profile chooses the patches of a number of patches, not of " + o.chart);
    }
    request.profile = o.profile;
    request.instrument = o.instrument;
    request.outputBase = o.output;
    request.replace = o.force;
    // The helpers' own progress and messages, as they come: their line ends and carriage
    // returns (progress counters) pass, every other control character is escaped.
    request.onOutput = [&io](std::string_view text) {
        std::fputs(PrintableLines(text).c_str(), io.err);
        std::fflush(io.err);
    };
    ChartTargetReport report;
    if (MakeChartTarget(request, &report) != 0) {
        std::fprintf(io.err, "%s: the chart could not be made\n%s: %s\n", kProgramName,
                     kProgramName, Printable(report.reason).c_str());
        return kExitFailed;
    }
    std::fprintf(io.out, "%s: %d patches on %d page%s for reading, and the chart's layout\n",
                 Printable(report.ti2Path).c_str(), report.patchCount, report.pageCount,
                 report.pageCount == 1 ? "" : "s");
    for (const std::string& page : report.pagePaths) {
        std::fprintf(io.out, "  page: %s\n", Printable(page).c_str());
    }
    std::fprintf(
        io.out,
        "Print the page%s through the workflow being checked: the same RIP or driver, paper,\n"
        "and the profile as in production, with no colour management applied to the page\n"
        "itself (its CMYK values go to the printer as they stand). Let the print dry, then\n"
        "read it with: vellicor-cli measure --chart %s -o %s.ti3\n",
        report.pagePaths.size() == 1 ? "" : "s", Printable(report.ti2Path).c_str(),
        Printable(o.output).c_str());
    return 0;
}

// The patch set (eci2002, it874, wedge or a number), the profile a number of patches is
// chosen for, and the instrument the chart is laid out for.
constexpr OptionRow kChartOption = {
    .name = "--chart",
    .value = OptionValue::kText,
    .argument = "eci2002|it874|wedge|N",
    .help = "the chart: eci2002, it874, wedge or a number of patches",
    .required = true,
    .text = &Options::chart};
constexpr OptionRow kProfileOption = {.name = "--profile",
                                      .value = OptionValue::kText,
                                      .argument = "PROFILE",
                                      .text = &Options::profile};
constexpr OptionRow kInstrumentOption = {
    .name = "--instrument",
    .value = OptionValue::kText,
    .argument = "NAME",
    .help = "the instrument the chart is read with (i1pro, colormunki, dtp20 ...)",
    .required = true,
    .text = &Options::instrument};
constexpr auto kChartTargetOptions =
    Joined(std::array<OptionUse, 3>{{{&kChartOption}, {&kProfileOption}, {&kInstrumentOption}}},
           kFileOutput);

}  // namespace

const CommandRow kChartTargetCommand = {.word = "chart-target",
                                        .operandWords = "no operands",
                                        .options = kChartTargetOptions,
                                        .run = RunChartTarget};

}  // namespace vellicor::cli
