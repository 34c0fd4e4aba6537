#pragma once
// vellicor-cli measure --chart NAME.ti2 -o NAME.ti3: a printed chart read with ArgyllCMS
// chartread at the terminal.

#include "cli/CommandLine.h"
#include "cli/CommandOutput.h"

namespace vellicor::cli {

// Runs chartread on the chart, passing its prompts to the terminal and the user's keys to it;
// Ctrl-C or the end of input ends the reading with what was read saved. Returns the program's
// exit status.
int RunChartRead(const Options& o, const Console& io);

}  // namespace vellicor::cli
