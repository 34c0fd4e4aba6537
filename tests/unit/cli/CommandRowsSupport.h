#pragma once
// The command table read as the tests need it: every option row of every command once.

#include <algorithm>
#include <vector>

#include "cli/CommandOptions.h"

namespace vellicor::clitest {

// In the order the commands list them, each row once (a shared row is listed by several).
inline std::vector<const cli::OptionRow*> EveryOptionRow() {
    std::vector<const cli::OptionRow*> rows;
    for (const cli::CommandRow* command : cli::CommandTable()) {
        for (const cli::OptionUse& use : command->options) {
            if (std::find(rows.begin(), rows.end(), use.row) == rows.end()) {
                rows.push_back(use.row);
            }
        }
    }
    return rows;
}

// The use of `row` by `command`, or nullptr when it does not take it.
inline const cli::OptionUse* UseOf(const cli::CommandRow& command, const cli::OptionRow* row) {
    for (const cli::OptionUse& use : command.options) {
        if (use.row == row) {
            return &use;
        }
    }
    return nullptr;
}

}  // namespace vellicor::clitest
