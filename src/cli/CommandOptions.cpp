#include "cli/CommandOptions.h"

#include <array>

namespace vellicor::cli {
namespace {

constexpr CommandSet kQuick = CommandBit(Command::kQuick);
constexpr CommandSet kSheets = CommandBit(Command::kAccurate) | CommandBit(Command::kSpot);
constexpr CommandSet kMeasured = kSheets | CommandBit(Command::kChart);
constexpr CommandSet kAdjusting = kQuick | kMeasured;
constexpr CommandSet kMeasurements = CommandBit(Command::kMeasurements);
constexpr CommandSet kMeasure = CommandBit(Command::kMeasure);
constexpr CommandSet kReport = CommandBit(Command::kReport);
constexpr CommandSet kVerify = CommandBit(Command::kVerify);
constexpr CommandSet kChartTarget = CommandBit(Command::kChartTarget);
constexpr CommandSet kWriting = kAdjusting | kMeasurements | kMeasure | kReport | kChartTarget;

constexpr std::array<CommandRow, 13> kCommands = {{
    {Command::kHelp, "help", "--help", "-h", "", ""},
    {Command::kVersion, "", "--version", "-V", "", ""},
    {Command::kQuick, "quick", "", "", "INPUT", "one profile"},
    {Command::kAccurate, "accurate", "", "", "INPUT", "one profile"},
    {Command::kSpot, "spot", "", "", "INPUT", "one profile"},
    {Command::kChart, "chart", "", "", "INPUT", "one profile"},
    {Command::kInfo, "info", "", "", "PROFILE", "one profile"},
    {Command::kCompare, "compare", "", "", "ORIGINAL ADJUSTED", "two profiles"},
    {Command::kMeasurements, "measurements", "", "", "FILE [FILE]", "one or two files"},
    {Command::kMeasure, "measure", "", "", "", "no operands"},
    {Command::kReport, "report", "", "", "ORIGINAL ADJUSTED", "two profiles"},
    {Command::kVerify, "verify", "", "", "", "no operands"},
    {Command::kChartTarget, "chart-target", "", "", "", "no operands"},
}};

constexpr std::array<OptionChoice, 4> kAreas = {{
    {"all", 0},
    {"bright", 1},
    {"medium", 2},
    {"dark", 3},
}};
constexpr std::array<OptionChoice, 6> kHues = {{
    {"cyan", 0},
    {"magenta", 1},
    {"yellow", 2},
    {"red", 3},
    {"green", 4},
    {"blue", 5},
}};
constexpr std::array<OptionChoice, 3> kReducePolicies = {{
    {"yes", static_cast<int>(ReducePolicy::kYes)},
    {"no", static_cast<int>(ReducePolicy::kNo)},
    {"ask", static_cast<int>(ReducePolicy::kAsk)},
}};
constexpr std::array<OptionChoice, 2> kB2AChoices = {{
    {"follow", 1},
    {"keep", 0},
}};
constexpr std::array<OptionChoice, 2> kConversions = {{
    {"cgats", static_cast<int>(ConvertTo::kCgats)},
    {"data", static_cast<int>(ConvertTo::kData)},
}};
constexpr std::array<OptionChoice, 3> kColumns = {{
    {"target", 0},
    {"printer", 1},
    {"adjusted", 2},
}};

constexpr std::array<OptionChoice, 2> kAims = {{
    {"relative", 1},
    {"absolute", 2},
}};

constexpr std::array<OptionChoice, 4> kIntents = {{
    {"perceptual", 0},
    {"relative", 1},
    {"saturation", 2},
    {"absolute", 3},
}};

// The synopses show the options in this order.
constexpr std::array<OptionRow, 38> kOptions = {{
    {.name = "--area",
     .value = OptionValue::kChoice,
     .choices = kAreas,
     .commands = kQuick,
     .store = [](Options& o, int v) { o.area = v; }},
    {.name = "--hue",
     .value = OptionValue::kChoice,
     .choices = kHues,
     .commands = kQuick,
     .store = [](Options& o, int v) { o.hue = v; }},
    {.name = "--level",
     .value = OptionValue::kStep,
     .commands = kQuick,
     .store = [](Options& o, int v) { o.level = v; }},
    {.name = "--lightness",
     .value = OptionValue::kStep,
     .commands = kQuick,
     .store = [](Options& o, int v) { o.lightness = v; }},
    {.name = "--data",
     .value = OptionValue::kText,
     .argument = "FILE",
     .help = "a measurement data file",
     .commands = kMeasured | kReport,
     .required = true,
     .optionalFor = kReport,
     .unless = "--target",
     .text = &Options::data},
    {.name = "--target",
     .value = OptionValue::kText,
     .argument = "FILE",
     .help = "the target's measurements (CGATS, IT8 or .ti3)",
     .commands = kMeasured | kReport,
     .required = true,
     .optionalFor = kReport,
     .unless = "--data",
     .text = &Options::target},
    {.name = "--printer",
     .value = OptionValue::kText,
     .argument = "FILE",
     .help = "the printer's measurements of the same chart",
     .commands = kMeasured | kReport,
     .required = true,
     .with = "--target",
     .text = &Options::printer},
    {.name = "--adjusted",
     .value = OptionValue::kText,
     .argument = "FILE",
     .commands = kMeasured,
     .with = "--target",
     .text = &Options::adjusted},
    {.name = "--mixed-conditions",
     .commands = kMeasured | kReport,
     .with = "--target",
     .flag = &Options::mixedConditions},
    {.name = "--aim",
     .value = OptionValue::kChoice,
     .argument = "relative|absolute",
     .choices = kAims,
     .help = "what the proofs should match: relative, each on its own paper\n"
             "taken as white; absolute, the target's paper simulated; needed\n"
             "when the papers differ",
     .commands = CommandBit(Command::kChart),
     .store = [](Options& o, int v) { o.aim = v; }},
    {.name = "--rows",
     .value = OptionValue::kText,
     .argument = "all|N",
     .commands = kSheets,
     .with = "--target",
     .text = &Options::rows},
    {.name = "--reduce-strong",
     .value = OptionValue::kChoice,
     .choices = kReducePolicies,
     .commands = CommandBit(Command::kSpot),
     .store = [](Options& o, int v) { o.reduceStrong = static_cast<ReducePolicy>(v); }},
    {.name = "--b2a",
     .value = OptionValue::kChoice,
     .choices = kB2AChoices,
     .commands = kAdjusting,
     .store = [](Options& o, int v) { o.followB2A = v == 1; }},
    {.name = "--to",
     .value = OptionValue::kChoice,
     .choices = kConversions,
     .commands = kMeasurements,
     .store = [](Options& o, int v) { o.convertTo = static_cast<ConvertTo>(v); }},
    {.name = "--column",
     .value = OptionValue::kChoice,
     .choices = kColumns,
     .commands = kMeasurements,
     .store = [](Options& o, int v) { o.column = v; }},
    {.name = "--count",
     .value = OptionValue::kText,
     .argument = "N",
     .commands = kMeasure,
     .text = &Options::count},
    {.name = "--printer",
     .value = OptionValue::kText,
     .argument = "FILE",
     .operand = "PROOF",
     .help = "the proof's measurements (CGATS, IT8 or .ti3)",
     .commands = kVerify,
     .required = true,
     .waiver = &Options::history,
     .text = &Options::printer},
    {.name = "--target",
     .value = OptionValue::kText,
     .argument = "FILE",
     .help = "the aims as measurements (a press sheet, a characterisation data set)",
     .commands = kVerify,
     .required = true,
     .unless = "--profile",
     .waiver = &Options::history,
     .text = &Options::target},
    {.name = "--profile",
     .value = OptionValue::kText,
     .argument = "FILE",
     .help = "the aims as a target profile",
     .commands = kVerify,
     .required = true,
     .unless = "--target",
     .waiver = &Options::history,
     .text = &Options::profile},
    {.name = "--aim",
     .value = OptionValue::kChoice,
     .choices = kAims,
     .commands = kVerify,
     .with = "--profile",
     .store =
         [](Options& o, int v) {
             o.absoluteAim = v == 2;
             o.aimGiven = true;
         }},
    {.name = "--criteria",
     .value = OptionValue::kText,
     .argument = "NAME|FILE",
     .commands = kVerify,
     .text = &Options::criteria},
    {.name = "--wedge",
     .value = OptionValue::kText,
     .argument = "NAME|FILE",
     .commands = kVerify,
     .text = &Options::wedge},
    {.name = "--printer-name",
     .value = OptionValue::kText,
     .argument = "NAME",
     .commands = kVerify,
     .text = &Options::printerName},
    {.name = "--history", .commands = kVerify, .flag = &Options::history},
    {.name = "--chart",
     .value = OptionValue::kText,
     .argument = "eci2002|it874|wedge|N",
     .help = "the chart: eci2002, it874, wedge or a number of patches",
     .commands = kChartTarget,
     .required = true,
     .text = &Options::chart},
    {.name = "--profile",
     .value = OptionValue::kText,
     .argument = "PROFILE",
     .commands = kChartTarget,
     .text = &Options::profile},
    {.name = "--instrument",
     .value = OptionValue::kText,
     .argument = "NAME",
     .help = "the instrument the chart is read with (i1pro, colormunki, dtp20 ...)",
     .commands = kChartTarget,
     .required = true,
     .text = &Options::instrument},
    {.name = "--chart",
     .value = OptionValue::kText,
     .argument = "NAME.ti2",
     .commands = kMeasure,
     .text = &Options::readChart},
    {.name = "--patch-by-patch",
     .commands = kMeasure,
     .with = "--chart",
     .flag = &Options::patchByPatch},
    {.name = "--keep-paper-white",
     .negation = "--ignore-paper-white",
     .commands = kAdjusting,
     .group = OptionGroup::kPreference,
     .flag = &Options::keepPaperWhite},
    {.name = "--keep-lightness",
     .negation = "--ignore-lightness",
     .commands = kAdjusting,
     .group = OptionGroup::kPreference,
     .flag = &Options::keepLightness},
    {.name = "--smooth",
     .negation = "--no-smooth",
     .commands = kAdjusting,
     .group = OptionGroup::kPreference,
     .flag = &Options::smooth},
    {.name = "--output",
     .shortName = "-o",
     .value = OptionValue::kText,
     .argument = "FILE",
     .operand = "OUTPUT",
     .help = "where to write; a profile's default: the input's name without\n"
             "extension, a blank and today's date as yymmdd, plus .icm;\n"
             "a report's: the adjusted profile's name with .html",
     .commands = kWriting,
     .group = OptionGroup::kOutput,
     .text = &Options::output},
    {.name = "--report",
     .value = OptionValue::kText,
     .argument = "FILE",
     .help = "also write what the correction does as an HTML page;\n"
             "verify: the verification and its trend",
     .commands = kAdjusting | kVerify,
     .group = OptionGroup::kOutput,
     .synopsis = SynopsisShown::kCommandUsage,
     .text = &Options::report},
    {.name = "--label",
     .help = "print the proof label: one line to print on the proof",
     .commands = kVerify,
     .group = OptionGroup::kOutput,
     .synopsis = SynopsisShown::kCommandUsage,
     .flag = &Options::label},
    {.name = "--intent",
     .value = OptionValue::kChoice,
     .argument = "INTENT",
     .choices = kIntents,
     .help = "the rendering intent a report looks through: perceptual,\n"
             "relative (the default), saturation or absolute",
     .commands = kAdjusting | kReport,
     .group = OptionGroup::kOutput,
     .synopsis = SynopsisShown::kCommandUsage,
     .store = [](Options& o, int v) { o.intent = v; }},
    {.name = "--force",
     .help = "replace an existing output file",
     .commands = kWriting | kVerify,
     .group = OptionGroup::kOutput,
     .synopsis = SynopsisShown::kCommandUsage,
     .flag = &Options::force},
    {.name = "--allow-unchanged",
     .help = "write even when a table's correction failed or was refused;\n"
             "that table is written as it was, or as smoothing left it",
     .commands = kAdjusting,
     .group = OptionGroup::kOutput,
     .synopsis = SynopsisShown::kNowhere,
     .flag = &Options::allowUnchanged},
}};

}  // namespace

std::span<const CommandRow> CommandTable() {
    return kCommands;
}

std::span<const OptionRow> OptionTable() {
    return kOptions;
}

}  // namespace vellicor::cli
