// What spotread prints, from bytes: the sentence reader on the text cut at every place the
// input chooses, and the driver's state machine against a scripted child that prints the text
// in pieces and then, as the input says, goes on printing, waits, or ends.
//
// The first byte chooses the script: bits 0-1 what the child does once its text is out (ends,
// waits for input to end, prints its text again and again, or leaves a process of its own in a
// session of its own holding the output), bits 2-4 the driver's calls after the start. The rest
// is the text. Every call must end in one of the driver's statuses within its deadline and
// leave a cause where it fails; the sentence reader must keep what it holds bounded; no
// process of the child may outlive Close.

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <span>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "instrument/MeasurementRecord.h"
#include "instrument/SpotreadInstrument.h"
#include "instrument/SpotreadOutput.h"

namespace vellicor {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Longer than what the reader keeps of a line, so that cutting is exercised.
constexpr size_t kHeldLimit = 64 * 1024;

struct Scripted {
    fuzz::ScratchFolder folder;
    std::string text = folder.File("text");
    std::string program = folder.File("spotread");
    std::string pidFile = folder.File("escaped");
    Scripted() {
        // The child: its text, then what the first byte of the input asks for.
        std::ofstream(program) << "#!/bin/sh\n"
                                  "cat \"$FUZZ_TEXT\"\n"
                                  "case $FUZZ_THEN in\n"
                                  "  0) exit 0 ;;\n"
                                  "  1) cat >/dev/null ;;\n"
                                  "  2) while cat \"$FUZZ_TEXT\"; do :; done ;;\n"
                                  "  3) setsid sleep 30 & echo $! > \"$FUZZ_PID\"; exit 0 ;;\n"
                                  "esac\n";
        ::chmod(program.c_str(), 0755);
        ::setenv("FUZZ_TEXT", text.c_str(), 1);
        ::setenv("FUZZ_PID", pidFile.c_str(), 1);
    }
};

Scripted& TheScript() {
    static Scripted script;
    return script;
}

void CheckReader(std::span<const uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    SpotreadOutput output;
    size_t at = 0;
    size_t cut = 1;
    while (at < text.size()) {
        // Pieces of growing, input-chosen sizes, as a pipe hands them out.
        const size_t size = std::min(text.size() - at, cut);
        output.Append(text.substr(at, size));
        at += size;
        cut = cut * 3 + static_cast<unsigned char>(text[at - 1]) % 7;
        for (const SpotreadEvent& event : output.TakeEvents()) {
            FUZZ_CHECK(event.text.size() <= kHeldLimit, "an event's text is bounded");
            if (event.kind == SpotreadEventKind::kResult) {
                FUZZ_CHECK(std::all_of(event.xyz.begin(), event.xyz.end(),
                                       [](double v) { return v == v; }),
                           "a result holds numbers");
            }
        }
        FUZZ_CHECK(output.RecentText().size() <= kHeldLimit, "the recent text is bounded");
    }
    const SpotreadEvent single = ClassifySpotreadLine(text.substr(0, 4096));
    FUZZ_CHECK(single.text.size() <= 4096, "a classified line is no longer than it was");
}

bool Gone(pid_t pid) {
    const auto deadline = Clock::now() + milliseconds(5000);
    while (Clock::now() < deadline) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) {
            return true;
        }
        const size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z') {
            return true;
        }
        ::usleep(1000);
    }
    return false;
}

void CheckStatus(int32_t status, const SpotreadInstrument& driver, const char* call) {
    FUZZ_CHECK(status >= 0 && status <= SpotreadInstrument::kBusyStatus, call);
    if (status != 0) {
        FUZZ_CHECK(!driver.LastFailure().reason.empty(), "a failed call says why");
    }
}

void CheckDriver(uint8_t script, std::span<const uint8_t> text) {
    Scripted& s = TheScript();
    fuzz::WriteInput(s.text, text);
    std::remove(s.pidFile.c_str());
    ::setenv("FUZZ_THEN", std::to_string(script & 3).c_str(), 1);
    SpotreadTimeouts timeouts;
    timeouts.start = milliseconds(30);
    timeouts.reading = milliseconds(30);
    timeouts.calibration = milliseconds(30);
    timeouts.close = milliseconds(30);
    // Each deadline with room for a busy machine: a call far beyond it is a finding.
    constexpr auto kLate = milliseconds(5000);
    SpotreadInstrument driver(s.program, timeouts);
    FUZZ_CHECK(driver.Open() == 1, "the scripted program is found");
    auto start = Clock::now();
    const int32_t init = driver.Init(0, 1);
    FUZZ_CHECK(Clock::now() - start < kLate, "the start keeps its deadline");
    const pid_t child = driver.ChildPid();
    if (init == 0) {
        MeasurementRecord record;
        uint32_t pressed = 0;
        for (int call = 0; call < 3; ++call) {
            start = Clock::now();
            switch ((script >> (2 + call)) & 1 ? call : 3) {
                case 0:
                    CheckStatus(driver.Measure(&record), driver, "Measure ends in a status");
                    break;
                case 1:
                    driver.ButtonPressed(&pressed);
                    break;
                case 2:
                    CheckStatus(driver.CalibrateWhite(&record), driver,
                                "calibrating ends in a status");
                    break;
                default:
                    CheckStatus(driver.Measure(&record), driver, "Measure ends in a status");
                    break;
            }
            FUZZ_CHECK(Clock::now() - start < kLate, "a call keeps its deadline");
        }
    } else {
        CheckStatus(init, driver, "a failed start says why");
    }
    driver.Close();
    if (child > 0) {
        FUZZ_CHECK(::kill(-child, 0) != 0, "no process of the child's group outlives Close");
    }
    std::ifstream escaped(s.pidFile);
    pid_t left = 0;
    if (escaped >> left && left > 0) {
        FUZZ_CHECK(Gone(left), "a process that left the group is ended with the child");
    }
}

}  // namespace
}  // namespace vellicor

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vellicor;
    if (size == 0) {
        return 0;
    }
    const std::span<const uint8_t> text(data + 1, size - 1);
    CheckReader(text);
    CheckDriver(data[0], text);
    return 0;
}
