#include "cli/CommandOutput.h"

#include "cli/CommandLine.h"
#include "cli/PrintableText.h"

namespace vellicor::cli {

int Fail(const Console& io, const std::string& message, const std::string& cause) {
    if (!cause.empty()) {
        std::fprintf(io.err, "%s: %s\n", kProgramName, Printable(cause).c_str());
    }
    std::fprintf(io.err, "%s: %s\n", kProgramName, message.c_str());
    return kExitFailed;
}

int FailCauseAfter(const Console& io, const std::string& message, const std::string& cause) {
    std::fprintf(io.err, "%s: %s\n", kProgramName, message.c_str());
    if (!cause.empty()) {
        std::fprintf(io.err, "%s: %s\n", kProgramName, Printable(cause).c_str());
    }
    return kExitFailed;
}

int UsageError(const Console& io, const CommandRow* command, const std::string& error) {
    std::fprintf(io.err, "%s: %s\n%s", kProgramName, Printable(error).c_str(),
                 CommandUsage(command).c_str());
    return kExitUsage;
}

std::string CauseAt(const std::string& path, int32_t line, const std::string& reason) {
    return line > 0 ? path + ", line " + std::to_string(line) + ": " + reason
                    : path + ": " + reason;
}

}  // namespace vellicor::cli
