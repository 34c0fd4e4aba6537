#pragma once
// The commands of vellicor-cli, each a row defined in its own file (the adjusting ones in the
// mode table of AdjustModes.cpp) and listed in CommandTable.cpp.

#include "cli/CommandOptions.h"

namespace vellicor::cli {

extern const CommandRow kHelpCommand;
extern const CommandRow kVersionCommand;
extern const CommandRow kInfoCommand;
extern const CommandRow kCompareCommand;
extern const CommandRow kMeasurementsCommand;
extern const CommandRow kMeasureCommand;
extern const CommandRow kReportCommand;
extern const CommandRow kVerifyCommand;
extern const CommandRow kChartTargetCommand;

}  // namespace vellicor::cli
