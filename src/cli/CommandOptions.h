#pragma once
// Every command and every option of vellicor-cli, declared once. The parser reads these
// tables, and both usage texts are written from them.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "cli/CommandLine.h"

namespace vellicor::cli {

// A set of commands, one bit per Command.
using CommandSet = uint32_t;

constexpr CommandSet CommandBit(Command command) {
    return CommandSet{1} << static_cast<unsigned>(command);
}

struct CommandRow {
    Command command;
    std::string_view word;         // picks the command as the first argument, or empty
    std::string_view option;       // picks it in the form of an option, or empty
    std::string_view shortOption;  // the option's short form, or empty
    // What the command works on, as its synopsis names them; one input per word, a word in
    // brackets may be left out.
    std::string_view operands;
    // The operands in words, for the message that counts them ("one profile").
    std::string_view operandWords;
};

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
    CommandSet commands = 0;
    OptionGroup group = OptionGroup::kSetting;
    SynopsisShown synopsis = SynopsisShown::kEverywhere;
    bool required = false;  // a text the command cannot do without
    // Commands that may leave out a required text: for them the way it opens is optional.
    CommandSet optionalFor = 0;
    // A required text that this other option stands in for: one of the two is given, never
    // both. The synopsis shows the two as alternatives.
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

// In the order the overview lists them.
std::span<const CommandRow> CommandTable();
// In the order the usage texts show them.
std::span<const OptionRow> OptionTable();

}  // namespace vellicor::cli
