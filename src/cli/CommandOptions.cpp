#include "cli/CommandOptions.h"

#include <array>

namespace vellicor::cli {
namespace {

// The default is the second row, not the first: Options::intent starts at 1, "relative". The help
// of --intent spells out these words and that default by hand, so both need changing together.
constexpr std::array<OptionChoice, 4> kIntents = {{
    {"perceptual", 0},
    {"relative", 1},
    {"saturation", 2},
    {"absolute", 3},
}};

}  // namespace

const OptionRow kDataOption = {.name = "--data",
                               .value = OptionValue::kText,
                               .argument = "FILE",
                               .help = "a measurement data file",
                               .required = true,
                               .unless = "--target",
                               .text = &Options::data};
const OptionRow kTargetOption = {.name = "--target",
                                 .value = OptionValue::kText,
                                 .argument = "FILE",
                                 .help = "the target's measurements (CGATS, IT8 or .ti3)",
                                 .required = true,
                                 .unless = "--data",
                                 .text = &Options::target};
const OptionRow kPrinterOption = {.name = "--printer",
                                  .value = OptionValue::kText,
                                  .argument = "FILE",
                                  .help = "the printer's measurements of the same chart",
                                  .required = true,
                                  .with = "--target",
                                  .text = &Options::printer};
const OptionRow kAdjustedOption = {.name = "--adjusted",
                                   .value = OptionValue::kText,
                                   .argument = "FILE",
                                   .with = "--target",
                                   .text = &Options::adjusted};
const OptionRow kMixedConditionsOption = {
    .name = "--mixed-conditions", .with = "--target", .flag = &Options::mixedConditions};

const OptionRow kKeepPaperWhiteOption = {.name = "--keep-paper-white",
                                         .negation = "--ignore-paper-white",
                                         .group = OptionGroup::kPreference,
                                         .flag = &Options::keepPaperWhite};
const OptionRow kKeepLightnessOption = {.name = "--keep-lightness",
                                        .negation = "--ignore-lightness",
                                        .group = OptionGroup::kPreference,
                                        .flag = &Options::keepLightness};
const OptionRow kSmoothOption = {.name = "--smooth",
                                 .negation = "--no-smooth",
                                 .group = OptionGroup::kPreference,
                                 .flag = &Options::smooth};

const OptionRow kOutputOption = {
    .name = "--output",
    .shortName = "-o",
    .value = OptionValue::kText,
    .argument = "FILE",
    .operand = "OUTPUT",
    .help =
        "where to write; a profile's default: the input's name without\n"
        "extension, a blank and today's date as yymmdd, plus .icm;\n"
        "a report's: the adjusted profile's name with .html",
    .group = OptionGroup::kOutput,
    .text = &Options::output};
const OptionRow kReportOption = {.name = "--report",
                                 .value = OptionValue::kText,
                                 .argument = "FILE",
                                 .help =
                                     "also write what the correction does as an HTML page;\n"
                                     "verify: the verification and its trend",
                                 .group = OptionGroup::kOutput,
                                 .synopsis = SynopsisShown::kCommandUsage,
                                 .text = &Options::report};
const OptionRow kLabelOption = {.name = "--label",
                                .help = "print the proof label: one line to print on the proof",
                                .group = OptionGroup::kOutput,
                                .synopsis = SynopsisShown::kCommandUsage,
                                .flag = &Options::label};
const OptionRow kIntentOption = {.name = "--intent",
                                 .value = OptionValue::kChoice,
                                 .argument = "INTENT",
                                 .choices = kIntents,
                                 .help =
                                     "the rendering intent a report looks through: perceptual,\n"
                                     "relative (the default), saturation or absolute",
                                 .group = OptionGroup::kOutput,
                                 .synopsis = SynopsisShown::kCommandUsage,
                                 .store = [](Options& o, int v) { o.intent = v; }};
const OptionRow kForceOption = {.name = "--force",
                                .help = "replace an existing output file",
                                .group = OptionGroup::kOutput,
                                .synopsis = SynopsisShown::kCommandUsage,
                                .flag = &Options::force};
const OptionRow kAllowUnchangedOption = {
    .name = "--allow-unchanged",
    .help =
        "write even when a table's correction failed or was refused;\n"
        "that table is written as it was, or as smoothing left it",
    .group = OptionGroup::kOutput,
    .synopsis = SynopsisShown::kNowhere,
    .flag = &Options::allowUnchanged};

}  // namespace vellicor::cli
