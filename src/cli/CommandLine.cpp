#include "cli/CommandLine.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "cli/CommandOptions.h"
#include "cli/Commands.h"
#include "cli/PrintableText.h"

namespace vellicor::cli {
namespace {

// A command's own usage keeps within a classic terminal; the overview gives each synopsis
// lines as wide as a roomy one, beside the command names.
constexpr size_t kUsageColumns = 78;
constexpr size_t kOverviewColumns = 100;
constexpr std::string_view kUsagePrefix = "usage: ";
constexpr std::string_view kPreferencesWord = "PREFS";

constexpr std::array<OptionChoice, 10> kSteps = {{
    {"-3", -3},
    {"-2", -2},
    {"-1", -1},
    {"0", 0},
    {"1", 1},
    {"2", 2},
    {"3", 3},
    {"+1", 1},
    {"+2", 2},
    {"+3", 3},
}};
constexpr std::string_view kStepRange = "-3..3";
constexpr std::string_view kStepWords = "a step from -3 to +3";

std::optional<int> ChoiceValue(std::span<const OptionChoice> choices, std::string_view word) {
    for (const OptionChoice& choice : choices) {
        if (choice.word == word) {
            return choice.value;
        }
    }
    return std::nullopt;
}

bool IsStep(std::string_view word) {
    return ChoiceValue(kSteps, word).has_value();
}

// "a, b or c"
std::string ChoiceList(std::span<const OptionChoice> choices) {
    std::string list;
    for (size_t i = 0; i < choices.size(); ++i) {
        if (i > 0) {
            list += i + 1 == choices.size() ? " or " : ", ";
        }
        list += choices[i].word;
    }
    return list;
}

bool TakesValue(const OptionRow& option) {
    return option.value != OptionValue::kSwitch;
}

// What the option's value looks like in a synopsis.
std::string Placeholder(const OptionRow& option) {
    if (!option.operand.empty()) {
        return std::string(option.operand);
    }
    switch (option.value) {
        case OptionValue::kChoice: {
            std::string words;
            for (const OptionChoice& choice : option.choices) {
                words += (words.empty() ? "" : "|") + std::string(choice.word);
            }
            return words;
        }
        case OptionValue::kStep:
            return std::string(kStepRange);
        default:
            return std::string(option.argument);
    }
}

bool Spells(const OptionRow& option, std::string_view arg) {
    return arg == option.name || (!option.shortName.empty() && arg == option.shortName) ||
           (!option.negation.empty() && arg == option.negation);
}

const OptionUse* FindOption(const CommandRow& command, std::string_view arg) {
    for (const OptionUse& use : command.options) {
        if (Spells(*use.row, arg)) {
            return &use;
        }
    }
    return nullptr;
}

bool PicksByOption(const CommandRow& command, std::string_view arg) {
    return (!command.option.empty() && arg == command.option) ||
           (!command.shortOption.empty() && arg == command.shortOption);
}

struct OperandRange {
    size_t least = 0;
    size_t most = 0;
};

// A word in brackets may be left out.
OperandRange OperandCount(const CommandRow& command) {
    OperandRange range;
    std::string_view operands = command.operands;
    while (!operands.empty()) {
        const size_t blank = std::min(operands.find(' '), operands.size());
        range.least += operands.front() == '[' ? 0 : 1;
        ++range.most;
        operands.remove_prefix(std::min(blank + 1, operands.size()));
    }
    return range;
}

// The command's option of that name, or nullptr.
const OptionUse* Named(const CommandRow& command, std::string_view name) {
    for (const OptionUse& use : command.options) {
        if (use.row->name == name) {
            return &use;
        }
    }
    return nullptr;
}

bool Required(const OptionUse& use) {
    return use.row->required && !use.optional;
}

// A text given, or a plain switch (one without a negation) set.
bool Given(const Options& o, const OptionRow& option) {
    if (option.flag != nullptr && option.negation.empty()) {
        return o.*option.flag;
    }
    return option.text != nullptr && !(o.*option.text).empty();
}

bool GivenByName(const Options& o, const CommandRow& command, std::string_view name) {
    const OptionUse* use = Named(command, name);
    return use != nullptr && Given(o, *use->row);
}

// The option that opens `use`'s way of giving the input: itself, or the one it goes with.
const OptionUse& Leader(const CommandRow& command, const OptionUse& use) {
    const OptionUse* leader = use.row->with.empty() ? &use : Named(command, use.row->with);
    return leader != nullptr ? *leader : use;
}

// Whether `use` comes before `other` in the command's list.
bool Before(const OptionUse& use, const OptionUse* other) {
    return other != nullptr && &use < other;
}

// Whether no other option of `command` on the same way comes before (or after) `use`.
bool EndOfWay(const CommandRow& command, const OptionUse& use, bool first) {
    const OptionUse* leader = &Leader(command, use);
    for (const OptionUse& other : command.options) {
        if (&other != &use && Before(other, &use) == first && &Leader(command, other) == leader) {
            return false;
        }
    }
    return true;
}

// "--target FILE and --printer FILE": an alternative way with what it needs.
std::string WayWords(const CommandRow& command, const OptionRow& leader) {
    std::string words = std::string(leader.name) + " " + std::string(leader.argument);
    for (const OptionUse& use : command.options) {
        if (use.row->required && use.row->with == leader.name) {
            words += " and " + std::string(use.row->name) + " " + std::string(use.row->argument);
        }
    }
    return words;
}

// Empty when the options given fit together and nothing required is missing, else why not.
std::string CheckCombination(const Options& o, const CommandRow& command,
                             const std::string& first) {
    for (const OptionUse& use : command.options) {
        const OptionRow& option = *use.row;
        if (!Given(o, option)) {
            continue;
        }
        if (!option.with.empty() && !GivenByName(o, command, option.with)) {
            return std::string(option.name) + " goes with " + std::string(option.with);
        }
        if (!option.unless.empty() && GivenByName(o, command, option.unless) &&
            Before(use, Named(command, option.unless))) {
            return first + " takes " + std::string(option.name) + " or " +
                   std::string(option.unless) + ", not both";
        }
    }
    for (const OptionUse& use : command.options) {
        const OptionRow& option = *use.row;
        if (!Required(use) || Given(o, option) || (option.waiver != nullptr && o.*option.waiver) ||
            (!option.with.empty() && !GivenByName(o, command, option.with)) ||
            (!option.unless.empty() && GivenByName(o, command, option.unless))) {
            continue;
        }
        std::string error = first + " needs " + std::string(option.name) + " " +
                            std::string(option.argument) + ", " + std::string(option.help);
        if (const OptionUse* other =
                option.unless.empty() ? nullptr : Named(command, option.unless)) {
            error += ", or " + WayWords(command, *other->row);
        }
        return error;
    }
    return {};
}

// Stores the value of `option` given as `arg`; the value, when it takes one, is the next
// argument. Empty when it was understood, else why not.
std::string Apply(const OptionRow& option, const std::string& arg,
                  const std::vector<std::string>& args, size_t* i, Options* o) {
    if (!TakesValue(option)) {
        o->*option.flag = arg != option.negation;
        return {};
    }
    if (*i + 1 >= args.size()) {
        return "option " + arg + " needs a value";
    }
    const std::string& v = args[++*i];
    switch (option.value) {
        case OptionValue::kText:
            o->*option.text = v;
            return {};
        case OptionValue::kChoice:
            if (const auto value = ChoiceValue(option.choices, v)) {
                option.store(*o, *value);
                return {};
            }
            return std::string(option.name) + " must be " + ChoiceList(option.choices) + ", not '" +
                   v + "'";
        default:
            if (const auto step = ChoiceValue(kSteps, v)) {
                option.store(*o, *step);
                return {};
            }
            return std::string(option.name) + " must be " + std::string(kStepWords) + ", not '" +
                   v + "'";
    }
}

// The option as a synopsis shows it: "[--hue cyan|...]", or bare when it is required.
std::string SynopsisItem(const OptionRow& option) {
    std::string item(option.shortName.empty() ? option.name : option.shortName);
    if (TakesValue(option)) {
        item += " " + Placeholder(option);
    }
    return option.required ? item : "[" + item + "]";
}

std::vector<std::string> Synopsis(const CommandRow& command, bool ownUsage) {
    std::vector<std::string> items;
    bool preferences = false;
    for (const OptionUse& use : command.options) {
        const OptionRow& option = *use.row;
        if (option.group == OptionGroup::kSetting) {
            std::string item = SynopsisItem(option);
            const OptionUse& leader = Leader(command, use);
            if (!leader.row->unless.empty()) {
                // Two ways of giving the input: "(--data FILE | --target FILE ...)", in brackets
                // where the command may do without either.
                const bool firstWay = Before(leader, Named(command, leader.row->unless));
                const bool needed = Required(leader);
                if (firstWay && EndOfWay(command, use, true)) {
                    item = (needed ? "(" : "[") + item;
                }
                if (EndOfWay(command, use, false)) {
                    item += firstWay ? " |" : (needed ? ")" : "]");
                }
            }
            items.push_back(std::move(item));
        }
        preferences = preferences || option.group == OptionGroup::kPreference;
    }
    if (preferences) {
        items.push_back("[" + std::string(kPreferencesWord) + "]");
    }
    std::string_view operands = command.operands;
    while (!operands.empty()) {
        const size_t blank = std::min(operands.find(' '), operands.size());
        items.emplace_back(operands.substr(0, blank));
        operands.remove_prefix(std::min(blank + 1, operands.size()));
    }
    for (const OptionUse& use : command.options) {
        const OptionRow& option = *use.row;
        if (option.group == OptionGroup::kOutput &&
            (option.synopsis == SynopsisShown::kEverywhere ||
             (ownUsage && option.synopsis == SynopsisShown::kCommandUsage))) {
            items.push_back(SynopsisItem(option));
        }
    }
    return items;
}

std::string Padded(std::string_view text, size_t width) {
    std::string padded(text);
    padded.resize(std::max(width, text.size()), ' ');
    return padded;
}

// A preference's default, in the first word of the switch that gives it: "keep".
std::string_view DefaultWord(const OptionRow& option) {
    std::string_view name = Options{}.*option.flag ? option.name : option.negation;
    name.remove_prefix(name.find_first_not_of('-'));
    return name.substr(0, name.find('-'));
}

std::string OutputLabel(const OptionRow& option) {
    std::string label;
    if (!option.shortName.empty()) {
        label = std::string(option.shortName) + ", ";
    }
    label += option.name;
    if (TakesValue(option)) {
        label += " " + std::string(option.argument);
    }
    return label;
}

std::string CommandsSection() {
    size_t width = 0;
    for (const CommandRow* command : CommandTable()) {
        width = std::max(width, command->word.size());
    }
    const size_t synopsisColumn = 2 + width + 2;
    std::string text = "commands:\n";
    for (const CommandRow* command : CommandTable()) {
        if (command->option.empty()) {
            text += Wrapped("  " + Padded(command->word, width + 1), Synopsis(*command, false),
                            synopsisColumn, kOverviewColumns);
        }
    }
    return text;
}

std::string PreferencesSection() {
    size_t nameWidth = 0;
    size_t negationWidth = 0;
    for (const OptionUse& use : kPreferences) {
        nameWidth = std::max(nameWidth, use.row->name.size());
        negationWidth = std::max(negationWidth, use.row->negation.size());
    }
    std::string text = std::string(kPreferencesWord) + ":\n";
    for (const OptionUse& use : kPreferences) {
        text += "  " + Padded(use.row->name, nameWidth) + " | " +
                Padded(use.row->negation, negationWidth) + "   (default " +
                std::string(DefaultWord(*use.row)) + ")\n";
    }
    return text;
}

std::string OutputSection() {
    size_t width = 0;
    for (const OptionRow* option : kOutputOptions) {
        width = std::max(width, OutputLabel(*option).size());
    }
    const size_t helpColumn = 2 + width + 3;
    std::string text = "output:\n";
    for (const OptionRow* option : kOutputOptions) {
        std::string_view help = option->help;
        std::string line = "  " + Padded(OutputLabel(*option), width + 3);
        for (;;) {
            const size_t end = std::min(help.find('\n'), help.size());
            text += line + std::string(help.substr(0, end)) + "\n";
            if (end == help.size()) {
                break;
            }
            help.remove_prefix(end + 1);
            line = std::string(helpColumn, ' ');
        }
    }
    return text;
}

// "--help, --version"
std::string CommandOptionsLine() {
    std::string line;
    for (const CommandRow* command : CommandTable()) {
        if (!command->option.empty()) {
            line += (line.empty() ? "" : ", ") + std::string(command->option);
        }
    }
    return "  " + line + "\n";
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
    const CommandRow* command = FindCommand(first);
    if (command == nullptr) {
        result.error = "unknown command '" + first + "'";
        return result;
    }
    o.command = command;
    // A command in the form of an option takes nothing after it.
    if (!command->option.empty()) {
        return result;
    }

    const CommandRow& help = kHelpCommand;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (PicksByOption(help, arg)) {
            o.help = true;
        } else if (arg == "--") {
            for (++i; i < args.size(); ++i) {
                o.inputs.push_back(args[i]);
            }
        } else if (const OptionUse* option = FindOption(*command, arg)) {
            result.error = Apply(*option->row, arg, args, &i, &o);
            if (!result.error.empty()) {
                return result;
            }
        } else if (arg.size() > 1 && arg[0] == '-' && !IsStep(arg)) {
            result.error = "unknown option '" + arg + "' for " + first;
            return result;
        } else {
            o.inputs.push_back(arg);
        }
    }
    if (o.help) {
        return result;
    }
    const OperandRange wanted = OperandCount(*command);
    if (o.inputs.size() < wanted.least || o.inputs.size() > wanted.most) {
        result.error = first + " takes " + std::string(command->operandWords) + ", " +
                       std::to_string(o.inputs.size()) + " given";
        return result;
    }
    result.error = CheckCombination(o, *command, first);
    return result;
}

std::string UsageText() {
    return std::string(kUsagePrefix) + kProgramName + " COMMAND [OPTIONS]\n\n" +
           "Adjusts the colour of a CMYK printer profile and saves an adjusted copy.\n\n" +
           CommandsSection() + "\n" + PreferencesSection() + "\n" + OutputSection() + "\n" +
           CommandOptionsLine();
}

std::string CommandUsage(const CommandRow* command) {
    if (command == nullptr || !command->option.empty()) {
        return UsageText();
    }
    return Wrapped(std::string(kUsagePrefix) + kProgramName + " " + std::string(command->word),
                   Synopsis(*command, true), kUsagePrefix.size(), kUsageColumns);
}

const CommandRow* FindCommand(std::string_view first) {
    for (const CommandRow* command : CommandTable()) {
        if ((!command->word.empty() && first == command->word) || PicksByOption(*command, first)) {
            return command;
        }
    }
    return nullptr;
}

}  // namespace vellicor::cli
