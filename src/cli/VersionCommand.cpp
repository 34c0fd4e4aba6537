// vellicor-cli --version: the program's name and version.

#include <cstdio>

#include "cli/CommandOutput.h"
#include "cli/Commands.h"
#include "workflow/SystemTexts.h"

namespace vellicor::cli {
namespace {

int RunVersion(const Options&, const Console& io) {
    std::fprintf(io.out, "%s %s\n", kProgramName, kProductVersion);
    return 0;
}

}  // namespace

const CommandRow kVersionCommand = {.option = "--version", .shortOption = "-V", .run = RunVersion};

}  // namespace vellicor::cli
