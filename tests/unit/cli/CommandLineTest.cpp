// The command line as its option table declares it: parsing and both usage texts.

#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "CommandRowsSupport.h"
#include "cli/CommandOptions.h"

namespace vellicor::cli {
namespace {

std::vector<std::string_view> Spellings(const OptionRow& option) {
    std::vector<std::string_view> spellings{option.name};
    for (std::string_view other : {option.shortName, option.negation}) {
        if (!other.empty()) {
            spellings.push_back(other);
        }
    }
    return spellings;
}

// A value the option accepts.
std::string GoodValue(const OptionRow& option) {
    switch (option.value) {
        case OptionValue::kChoice:
            return std::string(option.choices.back().word);
        case OptionValue::kStep:
            return "+1";
        default:
            return "value.txt";
    }
}

// The command's option of that name.
const OptionUse& Named(const CommandRow& command, std::string_view name) {
    for (const OptionUse& use : command.options) {
        if (use.row->name == name) {
            return use;
        }
    }
    ADD_FAILURE() << command.word << " " << name;
    return command.options.front();
}

// The option that opens the way of giving the input `use` belongs to.
const OptionUse& Leader(const CommandRow& command, const OptionUse& use) {
    return use.row->with.empty() ? use : Named(command, use.row->with);
}

// Whether `use` belongs to the way of giving the input that `tested` needs: its own way,
// or the first of two when it belongs to none.
bool OnWay(const CommandRow& command, const OptionUse& use, const OptionUse* tested) {
    const OptionUse& leader = Leader(command, use);
    if (leader.row->unless.empty()) {
        return true;
    }
    if (tested != nullptr && !Leader(command, *tested).row->unless.empty()) {
        return &leader == &Leader(command, *tested);
    }
    return &leader < &Named(command, leader.row->unless);
}

// The command with everything it needs for `tested`, `extra` in front of its operands.
std::vector<std::string> Line(const CommandRow& command, std::vector<std::string> extra,
                              const OptionUse* tested = nullptr) {
    std::vector<std::string> args{std::string(command.word)};
    for (const OptionUse& use : command.options) {
        if (use.row->required && OnWay(command, use, tested)) {
            args.insert(args.end(), {std::string(use.row->name), "data.txt"});
        }
    }
    args.insert(args.end(), extra.begin(), extra.end());
    const std::string_view operands = command.operands;
    for (size_t start = 0;;) {
        const size_t blank = operands.find(' ', start);
        args.emplace_back(operands.substr(start, blank - start));
        if (blank == std::string_view::npos) {
            return args;
        }
        start = blank + 1;
    }
}

TEST(CommandLineTest, EveryOptionIsTakenByItsCommandsAndRefusedByTheOthers) {
    for (const CommandRow* command : CommandTable()) {
        if (command->word.empty() || command->operands.empty()) {
            continue;  // help and version take no options
        }
        for (const OptionRow* option : clitest::EveryOptionRow()) {
            const OptionUse* use = clitest::UseOf(*command, option);
            for (std::string_view spelling : Spellings(*option)) {
                SCOPED_TRACE(std::string(command->word) + " " + std::string(spelling));
                std::vector<std::string> extra{std::string(spelling)};
                if (option->value != OptionValue::kSwitch) {
                    extra.push_back(GoodValue(*option));
                }
                const ParseResult parsed = ParseCommandLine(Line(*command, extra, use));
                // A spelling may have a row of its own for other commands (verify's --printer
                // is no chart's --printer): the row that applies is the one tested.
                const bool anotherApplies = std::any_of(
                    command->options.begin(), command->options.end(), [&](const OptionUse& other) {
                        const auto spelled = Spellings(*other.row);
                        return other.row != option &&
                               std::find(spelled.begin(), spelled.end(), spelling) != spelled.end();
                    });
                if (use == nullptr && anotherApplies) {
                    continue;
                }
                if (use == nullptr) {
                    EXPECT_EQ(parsed.error, "unknown option '" + std::string(spelling) + "' for " +
                                                std::string(command->word));
                    continue;
                }
                ASSERT_EQ(parsed.error, "");
                EXPECT_EQ(parsed.options.command, command);
                if (option->flag != nullptr) {
                    EXPECT_EQ(parsed.options.*option->flag, spelling != option->negation);
                }
                if (option->text != nullptr) {
                    EXPECT_EQ(parsed.options.*option->text, "value.txt");
                }
                if (option->value != OptionValue::kSwitch) {
                    const ParseResult bare =
                        ParseCommandLine({std::string(command->word), std::string(spelling)});
                    EXPECT_EQ(bare.error, "option " + std::string(spelling) + " needs a value");
                }
            }
        }
    }
}

TEST(CommandLineTest, ValuesAreStoredOrRefusedWithTheirList) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
        int Options::*number = nullptr;
        int value = 0;
    } cases[] = {
        {{"quick", "--area", "dark", "p.icc"}, "", &Options::area, 3},
        {{"quick", "--hue", "magenta", "p.icc"}, "", &Options::hue, 1},
        {{"quick", "--level", "+3", "p.icc"}, "", &Options::level, 3},
        {{"quick", "--lightness", "-2", "p.icc"}, "", &Options::lightness, -2},
        {{"quick", "--area", "purple", "p.icc"},
         "--area must be all, bright, medium or dark, not 'purple'"},
        {{"quick", "--hue", "Red", "p.icc"},
         "--hue must be cyan, magenta, yellow, red, green or blue, not 'Red'"},
        {{"quick", "--lightness", "4", "p.icc"},
         "--lightness must be a step from -3 to +3, not '4'"},
        {{"quick", "--level", "+0", "p.icc"}, "--level must be a step from -3 to +3, not '+0'"},
        {{"spot", "--reduce-strong", "maybe", "--data", "d.txt", "p.icc"},
         "--reduce-strong must be yes, no or ask, not 'maybe'"},
        {{"spot", "p.icc", "--data", ""},
         "spot needs --data FILE, a measurement data file, or --target FILE and --printer FILE"},
        {{"accurate", "--data", "d.txt", "--target", "t.ti3", "--printer", "p.ti3", "p.icc"},
         "accurate takes --data or --target, not both"},
        {{"spot", "--target", "t.ti3", "p.icc"},
         "spot needs --printer FILE, the printer's measurements of the same chart"},
        {{"spot", "--data", "d.txt", "--adjusted", "a.ti3", "p.icc"},
         "--adjusted goes with --target"},
        {{"accurate", "--data", "d.txt", "--rows", "all", "p.icc"}, "--rows goes with --target"},
        {{"chart", "--data", "d.txt", "--mixed-conditions", "p.icc"},
         "--mixed-conditions goes with --target"},
        {{"report", "--target", "t.ti3", "a.icc", "b.icc"},
         "report needs --printer FILE, the printer's measurements of the same chart"},
        {{"report", "--data", "d.txt", "--target", "t.ti3", "--printer", "p.ti3", "a.icc", "b.icc"},
         "report takes --data or --target, not both"},
        {{"report", "--rows", "all", "a.icc", "b.icc"}, "unknown option '--rows' for report"},
        {{"report", "a.icc"}, "report takes two profiles, 1 given"},
        {{"measurements"}, "measurements takes one or two files, 0 given"},
        {{"measurements", "a.ti3", "b.ti3", "c.ti3"},
         "measurements takes one or two files, 3 given"},
        {{"measurements", "--to", "xml", "a.ti3"}, "--to must be cgats or data, not 'xml'"},
        {{"measurements", "--column", "printer", "--to", "cgats", "d.txt", "-o", "p.ti3"},
         "",
         &Options::column,
         1},
        {{"measure", "x.ti3"}, "measure takes no operands, 1 given"},
        {{"measure", "--data", "d.txt"}, "unknown option '--data' for measure"},
        {{"compare", "p.icc"}, "compare takes two profiles, 1 given"},
        // A negative step where a profile belongs is a name, not an option.
        {{"quick", "-3", "p.icc"}, "quick takes one profile, 2 given"},
        {{"info", "-x", "p.icc"}, "unknown option '-x' for info"},
        {{"frobnicate"}, "unknown command 'frobnicate'"},
        {{}, "no command given"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "" : c.args[0] + " " + c.error);
        const ParseResult parsed = ParseCommandLine(c.args);
        EXPECT_EQ(parsed.error, c.error);
        if (c.number != nullptr) {
            EXPECT_EQ(parsed.options.*c.number, c.value);
        }
    }
    const ParseResult ask =
        ParseCommandLine({"spot", "--reduce-strong", "ask", "--data", "d.txt", "p.icc"});
    EXPECT_EQ(ask.options.reduceStrong, ReducePolicy::kAsk);

    const ParseResult files = ParseCommandLine({"spot", "--target", "t.ti3", "--printer", "p.ti3",
                                                "--adjusted", "a.ti3", "--rows", "7", "p.icc"});
    ASSERT_EQ(files.error, "");
    EXPECT_EQ(files.options.target, "t.ti3");
    EXPECT_EQ(files.options.printer, "p.ti3");
    EXPECT_EQ(files.options.adjusted, "a.ti3");
    EXPECT_EQ(files.options.rows, "7");
    EXPECT_FALSE(files.options.mixedConditions);
    const ParseResult mixed = ParseCommandLine(
        {"chart", "--target", "t.ti3", "--printer", "p.ti3", "--mixed-conditions", "p.icc"});
    ASSERT_EQ(mixed.error, "");
    EXPECT_TRUE(mixed.options.mixedConditions);
    const ParseResult convert =
        ParseCommandLine({"measurements", "--to", "data", "t.ti3", "p.ti3"});
    ASSERT_EQ(convert.error, "");
    EXPECT_EQ(convert.options.convertTo, ConvertTo::kData);
    EXPECT_EQ(convert.options.inputs.size(), 2u);
}

// An option that goes with another is looked up among its own command's options: measure's
// --patch-by-patch goes with measure's --chart, not chart-target's of the same name.
TEST(CommandLineTest, AnOptionGoesWithItsOwnCommandsOption) {
    const ParseResult read =
        ParseCommandLine({"measure", "--chart", "c.ti2", "--patch-by-patch", "-o", "c.ti3"});
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.options.readChart, "c.ti2");
    EXPECT_TRUE(read.options.patchByPatch);
    EXPECT_EQ(ParseCommandLine({"measure", "--patch-by-patch"}).error,
              "--patch-by-patch goes with --chart");
    EXPECT_EQ(ParseCommandLine({"chart-target", "--chart", "wedge", "--patch-by-patch"}).error,
              "unknown option '--patch-by-patch' for chart-target");
}

TEST(CommandLineTest, EveryOptionIsShownInTheUsageOfItsCommands) {
    const std::string overview = UsageText();
    for (const OptionRow* option : clitest::EveryOptionRow()) {
        for (std::string_view spelling : Spellings(*option)) {
            EXPECT_NE(overview.find(spelling), std::string::npos) << spelling;
        }
    }
    for (const CommandRow* command : CommandTable()) {
        if (!command->option.empty()) {
            EXPECT_NE(overview.find(command->option), std::string::npos) << command->option;
            continue;
        }
        const std::string usage = CommandUsage(command);
        for (const OptionUse& use : command->options) {
            const OptionRow& option = *use.row;
            if (option.synopsis == SynopsisShown::kNowhere) {
                continue;
            }
            const std::string_view shown =
                option.group == OptionGroup::kPreference
                    ? "[PREFS]"
                    : (option.shortName.empty() ? option.name : option.shortName);
            EXPECT_NE(usage.find(shown), std::string::npos) << command->word << " " << shown;
        }
    }
}

// The texts as a user reads them: the layout the generator must keep.
TEST(CommandLineTest, UsageTexts) {
    EXPECT_EQ(UsageText(), R"(usage: vellicor-cli COMMAND [OPTIONS]

Adjusts the colour of a CMYK printer profile and saves an adjusted copy.

commands:
  quick         [--area all|bright|medium|dark] [--hue cyan|magenta|yellow|red|green|blue]
                [--level -3..3] [--lightness -3..3] [--b2a follow|keep] [PREFS] INPUT [-o OUTPUT]
  accurate      (--data FILE | --target FILE --printer FILE [--adjusted FILE] [--mixed-conditions]
                [--rows all|N]) [--b2a follow|keep] [PREFS] INPUT [-o OUTPUT]
  spot          (--data FILE | --target FILE --printer FILE [--adjusted FILE] [--mixed-conditions]
                [--rows all|N]) [--reduce-strong yes|no|ask] [--b2a follow|keep] [PREFS] INPUT
                [-o OUTPUT]
  chart         (--data FILE | --target FILE --printer FILE [--adjusted FILE] [--mixed-conditions])
                [--aim relative|absolute] [--proofer PROFILE] [--b2a follow|keep] [PREFS] INPUT
                [-o OUTPUT]
  info          PROFILE
  compare       ORIGINAL ADJUSTED
  measurements  [--to cgats|data] [--column target|printer|adjusted] FILE [FILE] [-o OUTPUT]
  measure       [--count N] [--chart NAME.ti2] [--patch-by-patch] [-o OUTPUT]
  report        [--data FILE | --target FILE --printer FILE [--mixed-conditions]] ORIGINAL ADJUSTED
                [-o OUTPUT]
  verify        --printer PROOF (--target FILE [--mixed-conditions] | --profile FILE
                [--aim relative|absolute]) [--criteria NAME|FILE] [--wedge NAME|FILE]
                [--printer-name NAME] [--history]
  chart-target  --chart eci2002|it874|wedge|N [--profile PROFILE] --instrument NAME [-o OUTPUT]

PREFS:
  --keep-paper-white | --ignore-paper-white   (default keep)
  --keep-lightness   | --ignore-lightness     (default ignore)
  --smooth           | --no-smooth            (default no)

output:
  -o, --output FILE   where to write; a profile's default: the input's name without
                      extension, a blank and today's date as yymmdd, plus .icm;
                      a report's: the adjusted profile's name with .html
  --report FILE       also write what the correction does as an HTML page;
                      verify: the verification and its trend
  --label             print the proof label: one line to print on the proof
  --intent INTENT     the rendering intent a report looks through: perceptual,
                      relative (the default), saturation or absolute
  --force             replace an existing output file
  --allow-unchanged   write even when a table's correction failed or was refused;
                      that table is written as it was, or as smoothing left it

  --help, --version
)");
    EXPECT_EQ(CommandUsage(FindCommand("quick")),
              "usage: vellicor-cli quick [--area all|bright|medium|dark]\n"
              "       [--hue cyan|magenta|yellow|red|green|blue] [--level -3..3]\n"
              "       [--lightness -3..3] [--b2a follow|keep] [PREFS] INPUT [-o OUTPUT]\n"
              "       [--report FILE] [--intent perceptual|relative|saturation|absolute]\n"
              "       [--force]\n");
    EXPECT_EQ(CommandUsage(FindCommand("accurate")),
              "usage: vellicor-cli accurate (--data FILE | --target FILE --printer FILE\n"
              "       [--adjusted FILE] [--mixed-conditions] [--rows all|N])\n"
              "       [--b2a follow|keep] [PREFS] INPUT [-o OUTPUT] [--report FILE]\n"
              "       [--intent perceptual|relative|saturation|absolute] [--force]\n");
    EXPECT_EQ(CommandUsage(FindCommand("spot")),
              "usage: vellicor-cli spot (--data FILE | --target FILE --printer FILE\n"
              "       [--adjusted FILE] [--mixed-conditions] [--rows all|N])\n"
              "       [--reduce-strong yes|no|ask] [--b2a follow|keep] [PREFS] INPUT\n"
              "       [-o OUTPUT] [--report FILE]\n"
              "       [--intent perceptual|relative|saturation|absolute] [--force]\n");
    EXPECT_EQ(CommandUsage(FindCommand("chart")),
              "usage: vellicor-cli chart (--data FILE | --target FILE --printer FILE\n"
              "       [--adjusted FILE] [--mixed-conditions]) [--aim relative|absolute]\n"
              "       [--proofer PROFILE] [--b2a follow|keep] [PREFS] INPUT [-o OUTPUT]\n"
              "       [--report FILE] [--intent perceptual|relative|saturation|absolute]\n"
              "       [--force]\n");
    EXPECT_EQ(CommandUsage(FindCommand("measurements")),
              "usage: vellicor-cli measurements [--to cgats|data]\n"
              "       [--column target|printer|adjusted] FILE [FILE] [-o OUTPUT] [--force]\n");
    EXPECT_EQ(CommandUsage(FindCommand("compare")),
              "usage: vellicor-cli compare ORIGINAL ADJUSTED\n");
    EXPECT_EQ(CommandUsage(FindCommand("report")),
              "usage: vellicor-cli report [--data FILE | --target FILE --printer FILE\n"
              "       [--mixed-conditions]] ORIGINAL ADJUSTED [-o OUTPUT]\n"
              "       [--intent perceptual|relative|saturation|absolute] [--force]\n");
    EXPECT_EQ(CommandUsage(nullptr), UsageText());
}

// The program turns every refusal of the table into status 2.
TEST(CommandLineTest, AnOptionOfAnotherCommandExitsWithTheUsage) {
    fixtures::TempDir dir;
    const std::string input = clitest::Sample(dir);
    for (const cli::OptionRow* option : clitest::EveryOptionRow()) {
        SCOPED_TRACE(option->name);
        const clitest::CliRun run = clitest::Cli({"info", std::string(option->name), input}, dir);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "vellicor-cli: unknown option '" + std::string(option->name) +
                               "' for info\nusage: vellicor-cli info PROFILE\n");
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
}  // namespace vellicor::cli
