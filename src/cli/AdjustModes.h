#pragma once
// The adjusting commands, one row per correction mode: the command, its options, and what the
// mode does on the command line's one road (AdjustCommand.cpp) that the others do not.

#include <cstdint>
#include <span>

#include "cli/CommandOptions.h"
#include "cli/CommandOutput.h"
#include "workflow/AdjustSession.h"
#include "workflow/ProfileWorkflow.h"

namespace vellicor::cli {

struct AdjustModeRow {
    CommandRow command;
    // The correction the session runs (AdjustWork's adjustMode): what ties this row to the
    // core's own row for the mode.
    int32_t mode = 0;
    // What the mode sets or reads before the profile is chosen: its settings, or its
    // measurements. 0, or the exit status.
    int (*prepare)(const Options& o, AdjustSession* session, const Console& io) = nullptr;
    // What the mode adds to a table's line of the summary; nullptr when nothing.
    void (*printTable)(const Console& io, const char* name, const TableChange& change,
                       int32_t aim) = nullptr;
};

// In the order the overview lists them.
std::span<const AdjustModeRow> AdjustModeTable();
// The mode whose command is `command`, or nullptr.
const AdjustModeRow* ModeOf(const CommandRow& command);

}  // namespace vellicor::cli
