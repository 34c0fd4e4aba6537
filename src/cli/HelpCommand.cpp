// vellicor-cli --help: the overview of every command.

#include <cstdio>

#include "cli/CommandOutput.h"
#include "cli/Commands.h"

namespace vellicor::cli {
namespace {

int RunHelp(const Options&, const Console& io) {
    std::fputs(UsageText().c_str(), io.out);
    return 0;
}

}  // namespace

const CommandRow kHelpCommand = {
    .word = "help", .option = "--help", .shortOption = "-h", .run = RunHelp};

}  // namespace vellicor::cli
