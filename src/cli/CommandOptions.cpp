#include "cli/CommandOptions.h"

#include <array>

namespace vellicor::cli {
namespace {

constexpr CommandSet kQuick = CommandBit(Command::kQuick);
constexpr CommandSet kMeasured = CommandBit(Command::kAccurate) | CommandBit(Command::kSpot);
constexpr CommandSet kAdjusting = kQuick | kMeasured;

constexpr std::array<CommandSpec, 7> kCommands = {{
    {Command::kHelp, "help", "--help", "-h", ""},
    {Command::kVersion, "", "--version", "-V", ""},
    {Command::kQuick, "quick", "", "", "INPUT"},
    {Command::kAccurate, "accurate", "", "", "INPUT"},
    {Command::kSpot, "spot", "", "", "INPUT"},
    {Command::kInfo, "info", "", "", "PROFILE"},
    {Command::kCompare, "compare", "", "", "ORIGINAL ADJUSTED"},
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

// The synopses show the options in this order.
constexpr std::array<OptionSpec, 12> kOptions = {{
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
     .commands = kMeasured,
     .required = true,
     .text = &Options::data},
    {.name = "--reduce-strong",
     .value = OptionValue::kChoice,
     .choices = kReducePolicies,
     .commands = CommandBit(Command::kSpot),
     .store = [](Options& o, int v) { o.reduceStrong = static_cast<ReducePolicy>(v); }},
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
     .help = "where to write; default: the input's name without extension,\n"
             "a blank and today's date as yymmdd, plus .icm",
     .commands = kAdjusting,
     .group = OptionGroup::kOutput,
     .text = &Options::output},
    {.name = "--force",
     .help = "replace an existing output file",
     .commands = kAdjusting,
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

std::span<const CommandSpec> CommandTable() {
    return kCommands;
}

std::span<const OptionSpec> OptionTable() {
    return kOptions;
}

}  // namespace vellicor::cli
