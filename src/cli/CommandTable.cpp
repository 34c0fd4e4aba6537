// Every command of vellicor-cli, in the order the overview lists them, and the way a line
// reaches its command's handler.

#include <cstdio>
#include <vector>

#include "cli/AdjustModes.h"
#include "cli/CommandOutput.h"
#include "cli/Commands.h"

namespace vellicor::cli {

std::span<const CommandRow* const> CommandTable() {
    static const std::vector<const CommandRow*> table = [] {
        std::vector<const CommandRow*> rows = {&kHelpCommand, &kVersionCommand};
        for (const AdjustModeRow& mode : AdjustModeTable()) {
            rows.push_back(&mode.command);
        }
        rows.insert(rows.end(),
                    {&kInfoCommand, &kCompareCommand, &kMeasurementsCommand, &kMeasureCommand,
                     &kReportCommand, &kVerifyCommand, &kChartTargetCommand});
        return rows;
    }();
    return table;
}

int RunCommandLine(const std::vector<std::string>& args, const Console& io) {
    const ParseResult parsed = ParseCommandLine(args);
    const Options& o = parsed.options;
    if (!parsed.error.empty()) {
        return UsageError(io, o.command, parsed.error);
    }
    if (o.help) {
        std::fputs(CommandUsage(o.command).c_str(), io.out);
        return 0;
    }
    // A line that parses names a command, and every command has its handler.
    return o.command->run(o, io);
}

}  // namespace vellicor::cli
