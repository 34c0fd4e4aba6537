#include "cli/ChartReadCommand.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/PrintableText.h"
#include "measure/ChartReading.h"

namespace vellicor::cli {
namespace {

volatile sig_atomic_t interrupted = 0;

void OnInterrupt(int) {
    interrupted = 1;
}

// Ctrl-C asks for the reading to end with what was read, rather than ending this program and
// chartread with it; the handler is ours only while the reading runs.
class InterruptAsCancel {
  public:
    InterruptAsCancel() {
        struct sigaction action {};
        action.sa_handler = &OnInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &previous_);
    }
    ~InterruptAsCancel() { sigaction(SIGINT, &previous_, nullptr); }
    InterruptAsCancel(const InterruptAsCancel&) = delete;
    InterruptAsCancel& operator=(const InterruptAsCancel&) = delete;

  private:
    struct sigaction previous_ {};
};

// The user's keys, as the terminal gives them; nothing once input ended or Ctrl-C was pressed.
std::optional<std::string> TerminalKeys() {
    if (interrupted != 0) {
        return std::nullopt;
    }
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (::poll(&in, 1, 0) <= 0) {
        return std::string();
    }
    char buffer[256];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) {
        return std::nullopt;
    }
    return std::string(buffer, static_cast<size_t>(got));
}

}  // namespace

int RunChartRead(const Options& o, const Console& io) {
    if (o.output.empty()) {
        return UsageError(io, o.command, "measure --chart needs -o NAME.ti3");
    }
    ChartReadingRequest request;
    request.chartPath = o.readChart;
    request.outputPath = o.output;
    request.patchByPatch = o.patchByPatch;
    request.replace = o.force;
    request.onOutput = [&io](std::string_view text) {
        std::fputs(PrintableLines(text).c_str(), io.err);
        std::fflush(io.err);
    };
    bool inputEnded = false;
    request.pollKeys = [&inputEnded]() -> std::optional<std::string> {
        if (inputEnded) {
            return std::string();
        }
        std::optional<std::string> keys = TerminalKeys();
        inputEnded = !keys.has_value();
        return keys;
    };
    InterruptAsCancel cancel;
    ChartReadingReport report;
    if (ReadChart(request, &report) != 0) {
        std::fprintf(io.err, "%s: the chart could not be read\n%s: %s\n", kProgramName,
                     kProgramName, Printable(report.reason).c_str());
        return kExitFailed;
    }
    std::fprintf(io.out, "%s: %zu patches%s\n", Printable(o.output).c_str(),
                 report.measurements.patches.size(),
                 report.cancelled ? ", the reading ended early with what was read" : "");
    return 0;
}

}  // namespace vellicor::cli
