#pragma once
// The rows that declare vellicor-cli: a command's row names it, says what it works on, lists
// the options it takes and gives its handler. The parser reads these rows, and both usage
// texts are written from them. The groups several commands take (the preferences, the outputs,
// the measurement inputs) are declared once, here, and listed by the commands that take them.

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "cli/CommandLine.h"

namespace vellicor::cli {

struct Console;

enum class OptionValue {
    kSwitch,  // no value: sets a flag (a preference's negation clears it)
    kText,    // any text
    kChoice,  // one word of a list
    kStep,    // -3 .. 3, with an optional '+' on the positive steps
};

// Where the usage texts list an option.
enum class OptionGroup {
    kSetting,     // in the synopsis, before the preferences
    kPreference,  // a pair of switches, under PREFS; "[PREFS]" in the synopsis
    kOutput,      // under output, and after the operands in a synopsis that shows it
};

// Which synopses show an option of the output group.
enum class SynopsisShown { kEverywhere, kCommandUsage, kNowhere };

struct OptionChoice {
    std::string_view word;
    int value;
};

struct OptionRow {
    std::string_view name;
    std::string_view shortName = {};  // the synopsis shows this form when there is one
    std::string_view negation = {};   // a preference: the switch that turns it off
    OptionValue value = OptionValue::kSwitch;
    std::string_view argument = {};  // a text value: what it is ("FILE")
    std::string_view operand = {};   // the value's name in a synopsis, when not the argument
    std::span<const OptionChoice> choices = {};
    // The output group: what the option does, lines split by '\n'. A required option: what
    // its value is, for the message that asks for it.
    std::string_view help = {};
    OptionGroup group = OptionGroup::kSetting;
    SynopsisShown synopsis = SynopsisShown::kEverywhere;
    bool required = false;  // a text the command cannot do without
    // A required text that this other option of the same command stands in for: one of the
    // two is given, never both. The synopsis shows the two as alternatives.
    std::string_view unless = {};
    // A text that belongs to this other option's way of giving the input: taken only with it,
    // and (when required) needed with it.
    std::string_view with = {};
    // A switch that, given, leaves this required text (and its alternative) out: the command
    // then does something that needs neither.
    bool Options::*waiver = nullptr;

    bool Options::*flag = nullptr;           // a switch
    std::string Options::*text = nullptr;    // a text
    void (*store)(Options&, int) = nullptr;  // a choice's value, or a step
};

// An option as one command takes it.
struct OptionUse {
    const OptionRow* row = nullptr;
    // A required text this command may leave out: for it the way it opens is optional.
    bool optional = false;
};

struct CommandRow {
    std::string_view word = {};         // picks the command as the first argument, or empty
    std::string_view option = {};       // picks it in the form of an option, or empty; it then
                                        // takes nothing after it
    std::string_view shortOption = {};  // the option's short form, or empty
    // What the command works on, as its synopsis names them; one input per word, a word in
    // brackets may be left out.
    std::string_view operands = {};
    // The operands in words, for the message that counts them ("one profile").
    std::string_view operandWords = {};
    // In the order its synopsis shows them.
    std::span<const OptionUse> options = {};
    // Does the command; the program's exit status.
    int (*run)(const Options&, const Console&) = nullptr;
};

// Option lists made of groups, in the order given.
template <size_t... N>
constexpr std::array<OptionUse, (N + ... + 0)> Joined(const std::array<OptionUse, N>&... parts) {
    std::array<OptionUse, (N + ... + 0)> joined{};
    size_t at = 0;
    ((std::copy(parts.begin(), parts.end(), joined.begin() + static_cast<std::ptrdiff_t>(at)),
      at += N),
     ...);
    return joined;
}

// Where a measurement comes from: a data file, or a target and a printer file of other
// programs (and, for a second pass, an adjusted printer's).
extern const OptionRow kDataOption;
extern const OptionRow kTargetOption;
extern const OptionRow kPrinterOption;
extern const OptionRow kAdjustedOption;
extern const OptionRow kMixedConditionsOption;
inline constexpr std::array<OptionUse, 5> kMeasurementInputs = {{
    {&kDataOption},
    {&kTargetOption},
    {&kPrinterOption},
    {&kAdjustedOption},
    {&kMixedConditionsOption},
}};

// PREFS, as the menu has them.
extern const OptionRow kKeepPaperWhiteOption;
extern const OptionRow kKeepLightnessOption;
extern const OptionRow kSmoothOption;
inline constexpr std::array<OptionUse, 3> kPreferences = {{
    {&kKeepPaperWhiteOption},
    {&kKeepLightnessOption},
    {&kSmoothOption},
}};

// What is written, and how.
extern const OptionRow kOutputOption;
extern const OptionRow kReportOption;
extern const OptionRow kLabelOption;
extern const OptionRow kIntentOption;
extern const OptionRow kForceOption;
extern const OptionRow kAllowUnchangedOption;
// In the order the overview's output section lists them.
inline constexpr std::array<const OptionRow*, 6> kOutputOptions = {
    &kOutputOption, &kReportOption, &kLabelOption,
    &kIntentOption, &kForceOption,  &kAllowUnchangedOption,
};
// A command that writes one file.
inline constexpr std::array<OptionUse, 2> kFileOutput = {{{&kOutputOption}, {&kForceOption}}};

// In the order the overview lists them.
std::span<const CommandRow* const> CommandTable();
// The command the word (or option) picks, or nullptr.
const CommandRow* FindCommand(std::string_view first);

}  // namespace vellicor::cli
