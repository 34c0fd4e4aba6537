#include "cli/MeasureCommand.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "cli/ChartReadCommand.h"
#include "cli/PrintableText.h"
#include "colour/ColourConversions.h"
#include "icc/AtomicFile.h"
#include "instrument/CalibrationSequence.h"
#include "instrument/InstrumentControl.h"
#include "instrument/InstrumentDriver.h"
#include "instrument/TorvexLib.h"
#include "measure/CgatsFile.h"
#include "measure/SheetInteraction.h"
#include "work/AdjustWork.h"

namespace vellicor::cli {
namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kMaxCount = 1000;
// How often the instrument's switch is looked at while the terminal is quiet.
constexpr int kPollMs = 100;

int Fail(const std::string& message, const std::string& cause) {
    std::fprintf(stderr, "%s: %s\n", kProgramName, message.c_str());
    if (!cause.empty()) {
        std::fprintf(stderr, "%s: %s\n", kProgramName, Printable(cause).c_str());
    }
    return kExitFailed;
}

void Say(const std::string& text) {
    std::fprintf(stderr, "%s\n", Printable(text).c_str());
    std::fflush(stderr);
}

enum class Trigger { kEnter, kSwitch, kInputEnded };

// Waits for a line on the terminal or, with `watchSwitch`, a press of the instrument's switch.
Trigger WaitForTrigger(bool watchSwitch) {
    while (true) {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&in, 1, kPollMs);
        if (ready > 0) {
            // One line at a time: a second Enter typed early belongs to the next patch.
            char c = 0;
            ssize_t got = 0;
            while ((got = ::read(STDIN_FILENO, &c, 1)) == 1 && c != '\n') {
            }
            if (got == 1) {
                return Trigger::kEnter;
            }
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
                return Trigger::kInputEnded;
            }
        }
        if (watchSwitch && InstrumentButtonPressed(0) == 1) {
            return Trigger::kSwitch;
        }
    }
}

// The calibration the instrument asks for, over the calibration dialog's two steps. False
// when it failed or the terminal ended first.
bool Calibrate() {
    MeasurementRecord record;
    CalibrationSequence sequence(kModeAccurate, &record, nullptr);
    sequence.Init();
    while (true) {
        std::string asked = "The instrument needs a calibration.";
        if (const InstrumentDriver* driver = ActiveInstrumentDriver();
            driver != nullptr && !driver->CalibrationAdvice().empty()) {
            asked += " It asks: " + driver->CalibrationAdvice() + ".";
        }
        Say(asked + (sequence.calibrationStep == 0
                         ? " Place it as asked (on its dark reference first where it has one) and "
                           "press Enter."
                         : " Place it on its white reference and press Enter."));
        if (WaitForTrigger(false) != Trigger::kEnter) {
            return false;
        }
        const std::string before = ActiveInstrumentDriver() != nullptr
                                       ? ActiveInstrumentDriver()->CalibrationAdvice()
                                       : "";
        CalibrationOutcome outcome = sequence.Calibrate();
        // An instrument without a black step of its own is still waiting for the same
        // placement: go straight on to white.
        if (outcome == CalibrationOutcome::kBlackDone && InstrumentNeedsCalibration() == 1 &&
            ActiveInstrumentDriver()->CalibrationAdvice() == before) {
            outcome = sequence.Calibrate();
        }
        if (outcome == CalibrationOutcome::kDeviceError) {
            Fail(kDeviceErrorMessage, InstrumentProblem());
            return false;
        }
        if (outcome == CalibrationOutcome::kFinished) {
            Say("Calibration done.");
            return true;
        }
    }
}

bool DriverEnded() {
    uint32_t state = 0;
    const int32_t status = CSDButtonPressed(&state);
    return status != 0 && status != kButtonPollStatusTolerated;
}

}  // namespace

int RunMeasure(const Options& o) {
    if (!o.readChart.empty()) {
        return RunChartRead(o);
    }
    int count = 1;
    if (!o.count.empty()) {
        const char* end = o.count.data() + o.count.size();
        const auto [stop, error] = std::from_chars(o.count.data(), end, count);
        if (error != std::errc() || stop != end || count < 1 || count > kMaxCount) {
            std::fprintf(stderr, "%s: --count must be a number from 1 to %d, not '%s'\n%s",
                         kProgramName, kMaxCount, Printable(o.count).c_str(),
                         CommandUsage(o.command).c_str());
            return kExitUsage;
        }
    }
    const OnExisting onExisting = o.force ? OnExisting::kReplace : OnExisting::kRefuse;
    if (!o.output.empty()) {
        std::string cause;
        const AtomicWriteResult checked = CheckOutputFile(o.output, onExisting, &cause);
        if (checked != AtomicWriteResult::kOk) {
            return Fail(kGenerateErrorMessage, checked == AtomicWriteResult::kExists
                                                   ? cause + " (use --force to replace it)"
                                                   : cause);
        }
    }
    if (ActiveInstrumentDriver() == nullptr) {
        return Fail(kDeviceErrorMessage, InstrumentDriverProblem());
    }
    Say("Looking for the instrument ...");
    if (InstrumentOpenForMeasuring() == 0) {
        return Fail(kDeviceErrorMessage, InstrumentProblem());
    }

    CgatsExport content;
    content.descriptor = "patches measured with vellicor-cli";
    content.withCmyk = false;
    int status = 0;
    for (int patch = 1; patch <= count && status == 0;) {
        if (InstrumentNeedsCalibration() == 1) {
            if (!Calibrate()) {
                status = kExitFailed;
                break;
            }
            continue;
        }
        Say("Patch " + std::to_string(patch) + " of " + std::to_string(count) +
            ": place the instrument on it and press its button or Enter.");
        const Trigger trigger = WaitForTrigger(instrumentHasButton == 1);
        if (trigger == Trigger::kInputEnded) {
            status = Fail(kLessDataMessage, "the terminal's input ended after " +
                                                std::to_string(patch - 1) + " of " +
                                                std::to_string(count) + " patches");
            break;
        }
        MeasurementRecord record;
        const float nan = std::numeric_limits<float>::quiet_NaN();
        SetRecordFloat(&record, kRecordWordX, nan);
        // The library call itself: the readings own standard output.
        if (CSDMeasure(&record) != 0) {
            Fail(kDeviceErrorMessage, InstrumentProblem());
            if (DriverEnded()) {
                status = kExitFailed;
            }
            continue;  // the same patch again
        }
        const float x = RecordFloat(record, kRecordWordX);
        const float y = RecordFloat(record, kRecordWordY);
        const float z = RecordFloat(record, kRecordWordZ);
        if (const std::string problem = ReadingProblem(x, y, z); !problem.empty()) {
            Fail(kDeviceErrorMessage, problem + "; measure the patch again");
            continue;  // the same patch again
        }
        CgatsPatch measured;
        measured.id = std::to_string(patch);
        std::array<float, 3> lab{};
        XyzToLab(x, y, z, &lab[0], &lab[1], &lab[2], kWhiteX, kWhiteY, kWhiteZ);
        measured.lab = {lab[0], lab[1], lab[2]};
        std::printf("%d: L*a*b* %.2f %.2f %.2f\n", patch, lab[0], lab[1], lab[2]);
        std::fflush(stdout);
        content.patches.push_back(measured);
        ++patch;
    }
    if (InstrumentClose() == 0) {
        Fail(kDeviceErrorMessage, InstrumentProblem());
    }
    if (status != 0 || o.output.empty()) {
        return status;
    }
    Failure failure;
    if (WriteCgatsFile(o.output, content, &failure, onExisting) != 0) {
        return Fail(kGenerateErrorMessage, o.output + ": " + failure.reason);
    }
    Say(o.output + ": " + std::to_string(content.patches.size()) + " patches");
    return 0;
}

}  // namespace vellicor::cli
