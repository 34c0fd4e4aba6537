#include "measure/ChartReading.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "instrument/ChildProcess.h"

namespace vellicor {
namespace {

constexpr auto kReadSlice = std::chrono::milliseconds(100);
constexpr auto kEndWait = std::chrono::seconds(10);
constexpr size_t kKeptOutputBytes = size_t{256} << 10;

// What chartread asks when told it is done with patches still unread.
constexpr std::string_view kDoneQuestion = "Are you sure [y/n]";
// What it asks after a misread strip, where any key but 'q' reads the strip again.
constexpr std::string_view kRetryQuestion = "any other key to retry";

std::string LastWords(const std::string& output) {
    size_t end = output.find_last_not_of(" \r\n");
    if (end == std::string::npos) {
        return "it printed nothing";
    }
    size_t start = output.find_last_of('\n', end);
    start = start == std::string::npos ? 0 : start + 1;
    // An error line before the last prompt says more than the prompt.
    const size_t error = output.rfind("Error");
    if (error != std::string::npos) {
        const size_t lineStart = output.rfind('\n', error);
        const size_t from = lineStart == std::string::npos ? 0 : lineStart + 1;
        const size_t to = output.find('\n', error);
        return output.substr(from, std::min(to, output.size()) - from).substr(0, 300);
    }
    return output.substr(start, end - start + 1).substr(0, 300);
}

// chartread waits for a key after a line ending in ':' (and a blank).
std::string_view LastLine(const std::string& output) {
    const size_t start = output.find_last_of('\n');
    return std::string_view(output).substr(start == std::string::npos ? 0 : start + 1);
}

bool EndsInPrompt(const std::string& output) {
    const size_t end = output.find_last_not_of(' ');
    return end != std::string::npos && output[end] == ':';
}

bool SameContent(const std::string& a, const std::string& b) {
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    return first && second &&
           std::equal(std::istreambuf_iterator<char>(first), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(second), std::istreambuf_iterator<char>());
}

class Reading {
  public:
    Reading(const ChartReadingRequest& request, ChartReadingReport* report)
        : request_(request), report_(report) {}

    int32_t Run() {
        const std::string& out = request_.outputPath;
        if (out.size() <= 4 || !out.ends_with(".ti3")) {
            return Fail("the measurements are written as NAME.ti3, not " + out);
        }
        base_ = out.substr(0, out.size() - 4);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(request_.chartPath, ec)) {
            return Fail("the chart " + request_.chartPath + " is not a file");
        }
        if (!request_.replace && std::filesystem::exists(out, ec)) {
            return Fail(out + " exists; choose another name, or replace it on purpose");
        }
        // chartread reads NAME.ti2 beside the NAME.ti3 it writes.
        const std::string layout = base_ + ".ti2";
        if (!std::filesystem::equivalent(request_.chartPath, layout, ec)) {
            if (std::filesystem::exists(layout, ec) && !request_.replace &&
                !SameContent(layout, request_.chartPath)) {
                return Fail(layout + " exists and is not the chart; choose another name");
            }
            std::filesystem::copy_file(request_.chartPath, layout,
                                       std::filesystem::copy_options::overwrite_existing, ec);
            if (ec) {
                return Fail("cannot copy the chart to " + layout + ": " + ec.message());
            }
        }
        const int32_t status = Drive();
        if (status != 0) {
            return status;
        }
        if (!std::filesystem::is_regular_file(out, ec)) {
            return Fail("chartread ended without writing " + out + ": " + LastWords(output_));
        }
        CgatsReport read;
        if (ReadCgatsFile(out, &report_->measurements, &read) != 0) {
            return Fail(out + ": " + read.reason);
        }
        return 0;
    }

  private:
    int32_t Fail(std::string reason) {
        report_->reason = std::move(reason);
        return kChartReadingFailed;
    }

    int32_t Drive() {
        const std::string program = FindExecutable("chartread");
        if (program.empty()) {
            return Fail("chartread was not found on PATH (ArgyllCMS, Debian package argyll)");
        }
        std::vector<std::string> arguments{"-v"};
        if (request_.patchByPatch) {
            arguments.push_back("-p");
        }
        arguments.push_back(base_);
        ChildProcess child;
        Failure started;
        // Keys come through a pipe, not a terminal: ArgyllCMS reads them from standard input
        // when told it is not interactive.
        if (!child.Start(program, arguments, {"ARGYLL_NOT_INTERACTIVE=1"}, &started)) {
            return Fail("chartread could not be started: " + started.reason);
        }
        auto lastActivity = std::chrono::steady_clock::now();
        // chartread reads one key at each prompt. The user's keys are given one a prompt, so
        // that when they run out the prompt showing is known to wait for an answer of ours
        // (a key written ahead would answer a prompt not yet shown, and ours another).
        std::string held;
        size_t answered = 0;  // the output up to here holds no prompt still to be answered
        for (;;) {
            std::string chunk;
            const bool open = child.Read(&chunk, kReadSlice);
            if (!chunk.empty()) {
                lastActivity = std::chrono::steady_clock::now();
                if (request_.onOutput) {
                    request_.onOutput(chunk);
                }
                answered -= std::min(answered, Keep(chunk));
            }
            if (!open) {
                break;
            }
            if (!report_->cancelled && request_.pollKeys) {
                const std::optional<std::string> keys = request_.pollKeys();
                if (!keys) {
                    report_->cancelled = true;
                } else if (!keys->empty()) {
                    lastActivity = std::chrono::steady_clock::now();
                    held += *keys;
                }
            }
            if (output_.size() > answered && EndsInPrompt(output_)) {
                std::string key;
                if (!held.empty()) {
                    key = held.substr(0, 1);
                    held.erase(0, 1);
                } else if (report_->cancelled) {
                    // Done with what was read: 'd' at a prompt, 'y' when asked to be sure, and
                    // a misread strip left unread first ('d' there would read it again).
                    const std::string_view last = LastLine(output_);
                    key = last.find(kDoneQuestion) != std::string_view::npos    ? "y"
                          : last.find(kRetryQuestion) != std::string_view::npos ? "q"
                                                                                : "d";
                }
                if (!key.empty()) {
                    answered = output_.size();
                    lastActivity = std::chrono::steady_clock::now();
                    if (!child.Write(key)) {
                        break;
                    }
                }
            }
            if (std::chrono::steady_clock::now() - lastActivity >= request_.idleTimeout) {
                child.Kill();
                return Fail("chartread said nothing and was given no key for " +
                            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                               request_.idleTimeout)
                                               .count()) +
                            " s, and was stopped; it last said: " + LastWords(output_));
            }
        }
        const std::optional<int> exit = child.WaitExit(kEndWait);
        if (!exit) {
            child.Kill();
            return Fail("chartread closed its output but did not exit, and was stopped");
        }
        if (*exit != 0) {
            return Fail("chartread failed (exit status " + std::to_string(*exit) +
                        "): " + LastWords(output_));
        }
        return 0;
    }

    // Keeps the latest output for its last words; the number of bytes dropped from the front.
    size_t Keep(const std::string& chunk) {
        output_ += chunk;
        if (output_.size() <= kKeptOutputBytes) {
            return 0;
        }
        const size_t dropped = output_.size() - kKeptOutputBytes / 2;
        output_.erase(0, dropped);
        return dropped;
    }

    const ChartReadingRequest& request_;
    ChartReadingReport* report_;
    std::string base_;
    std::string output_;
};

}  // namespace

int32_t ReadChart(const ChartReadingRequest& request, ChartReadingReport* report) {
    *report = ChartReadingReport{};
    report->status = Reading(request, report).Run();
    return report->status;
}

}  // namespace vellicor
