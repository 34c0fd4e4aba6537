#include "cli/CommandLine.h"

#include <array>
#include <string_view>

namespace vellicor::cli {
namespace {

constexpr std::array<std::string_view, 4> kAreas = {"all", "bright", "medium", "dark"};
constexpr std::array<std::string_view, 6> kHues = {"cyan", "magenta", "yellow",
                                                   "red",  "green",   "blue"};

template <size_t N>
std::optional<int> IndexOf(const std::array<std::string_view, N>& names, const std::string& value) {
    for (size_t i = 0; i < N; ++i) {
        if (names[i] == value) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

// -3 .. 3, with an optional '+' on the positive steps.
std::optional<int> ParseStep(const std::string& value) {
    static constexpr std::array<std::string_view, 10> kSteps = {"-3", "-2", "-1", "0",  "1",
                                                                "2",  "3",  "+1", "+2", "+3"};
    static constexpr std::array<int, 10> kValues = {-3, -2, -1, 0, 1, 2, 3, 1, 2, 3};
    for (size_t i = 0; i < kSteps.size(); ++i) {
        if (kSteps[i] == value) {
            return kValues[i];
        }
    }
    return std::nullopt;
}

std::optional<Command> CommandNamed(const std::string& name) {
    if (name == "quick")
        return Command::kQuick;
    if (name == "accurate")
        return Command::kAccurate;
    if (name == "spot")
        return Command::kSpot;
    if (name == "info")
        return Command::kInfo;
    if (name == "compare")
        return Command::kCompare;
    return std::nullopt;
}

bool IsAdjustment(Command c) {
    return c == Command::kQuick || c == Command::kAccurate || c == Command::kSpot;
}

}  // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    ParseResult result;
    Options& o = result.options;
    if (args.empty()) {
        result.error = "no command given";
        return result;
    }
    const std::string& first = args[0];
    if (first == "--help" || first == "-h" || first == "help") {
        o.command = Command::kHelp;
        return result;
    }
    if (first == "--version" || first == "-V") {
        o.command = Command::kVersion;
        return result;
    }
    const std::optional<Command> command = CommandNamed(first);
    if (!command) {
        result.error = "unknown command '" + first + "'";
        return result;
    }
    o.command = *command;
    const bool adjusting = IsAdjustment(o.command);

    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&](std::string* out) {
            if (i + 1 >= args.size()) {
                result.error = "option " + arg + " needs a value";
                return false;
            }
            *out = args[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--") {
            for (++i; i < args.size(); ++i) {
                o.inputs.push_back(args[i]);
            }
        } else if (adjusting && (arg == "-o" || arg == "--output")) {
            if (!value(&o.output))
                return result;
        } else if (adjusting && arg == "--force") {
            o.force = true;
        } else if (adjusting && arg == "--allow-unchanged") {
            o.allowUnchanged = true;
        } else if (adjusting && arg == "--keep-paper-white") {
            o.keepPaperWhite = true;
        } else if (adjusting && arg == "--ignore-paper-white") {
            o.keepPaperWhite = false;
        } else if (adjusting && arg == "--keep-lightness") {
            o.keepLightness = true;
        } else if (adjusting && arg == "--ignore-lightness") {
            o.keepLightness = false;
        } else if (adjusting && arg == "--smooth") {
            o.smooth = true;
        } else if (adjusting && arg == "--no-smooth") {
            o.smooth = false;
        } else if (o.command == Command::kQuick && arg == "--area") {
            if (!value(&v))
                return result;
            const auto area = IndexOf(kAreas, v);
            if (!area) {
                result.error = "--area must be all, bright, medium or dark, not '" + v + "'";
                return result;
            }
            o.area = *area;
        } else if (o.command == Command::kQuick && arg == "--hue") {
            if (!value(&v))
                return result;
            const auto hue = IndexOf(kHues, v);
            if (!hue) {
                result.error =
                    "--hue must be cyan, magenta, yellow, red, green or blue, not '" + v + "'";
                return result;
            }
            o.hue = *hue;
        } else if (o.command == Command::kQuick && (arg == "--level" || arg == "--lightness")) {
            if (!value(&v))
                return result;
            const auto step = ParseStep(v);
            if (!step) {
                result.error = arg + " must be a step from -3 to +3, not '" + v + "'";
                return result;
            }
            (arg == "--level" ? o.level : o.lightness) = *step;
        } else if ((o.command == Command::kAccurate || o.command == Command::kSpot) &&
                   arg == "--data") {
            if (!value(&o.data))
                return result;
        } else if (o.command == Command::kSpot && arg == "--reduce-strong") {
            if (!value(&v))
                return result;
            if (v == "yes") {
                o.reduceStrong = ReducePolicy::kYes;
            } else if (v == "no") {
                o.reduceStrong = ReducePolicy::kNo;
            } else if (v == "ask") {
                o.reduceStrong = ReducePolicy::kAsk;
            } else {
                result.error = "--reduce-strong must be yes, no or ask, not '" + v + "'";
                return result;
            }
        } else if (arg.size() > 1 && arg[0] == '-' && !ParseStep(arg)) {
            result.error = "unknown option '" + arg + "' for " + first;
            return result;
        } else {
            o.inputs.push_back(arg);
        }
    }
    if (o.help) {
        return result;
    }
    const size_t wanted = o.command == Command::kCompare ? 2 : 1;
    if (o.inputs.size() != wanted) {
        result.error = first + " takes " + (wanted == 2 ? "two profiles" : "one profile") + ", " +
                       std::to_string(o.inputs.size()) + " given";
        return result;
    }
    if ((o.command == Command::kAccurate || o.command == Command::kSpot) && o.data.empty()) {
        result.error = first + " needs --data FILE, a measurement data file";
    }
    return result;
}

std::string UsageText() {
    return R"(usage: vellicor-cli COMMAND [OPTIONS]

Adjusts the colour of a CMYK printer profile and saves an adjusted copy.

commands:
  quick     [--area all|bright|medium|dark] [--hue cyan|magenta|yellow|red|green|blue]
            [--level -3..3] [--lightness -3..3] [PREFS] INPUT [-o OUTPUT]
  accurate  --data FILE [PREFS] INPUT [-o OUTPUT]
  spot      --data FILE [--reduce-strong yes|no|ask] [PREFS] INPUT [-o OUTPUT]
  info      PROFILE
  compare   ORIGINAL ADJUSTED

PREFS:
  --keep-paper-white | --ignore-paper-white   (default keep)
  --keep-lightness   | --ignore-lightness     (default ignore)
  --smooth           | --no-smooth            (default no)

output:
  -o, --output FILE   where to write; default: the input's name without extension,
                      a blank and today's date as yymmdd, plus .icm
  --force             replace an existing output file
  --allow-unchanged   write even when a table's correction failed or was refused;
                      that table is written as it was, or as smoothing left it

  --help, --version
)";
}

std::string CommandUsage(Command command) {
    switch (command) {
        case Command::kQuick:
            return "usage: vellicor-cli quick [--area all|bright|medium|dark]\n"
                   "       [--hue cyan|magenta|yellow|red|green|blue] [--level -3..3]\n"
                   "       [--lightness -3..3] [PREFS] INPUT [-o OUTPUT] [--force]\n";
        case Command::kAccurate:
            return "usage: vellicor-cli accurate --data FILE [PREFS] INPUT [-o OUTPUT] [--force]\n";
        case Command::kSpot:
            return "usage: vellicor-cli spot --data FILE [--reduce-strong yes|no|ask] [PREFS]\n"
                   "       INPUT [-o OUTPUT] [--force]\n";
        case Command::kInfo:
            return "usage: vellicor-cli info PROFILE\n";
        case Command::kCompare:
            return "usage: vellicor-cli compare ORIGINAL ADJUSTED\n";
        default:
            return UsageText();
    }
}

}  // namespace vellicor::cli
