// vellicor-cli measure: patches read from the chosen instrument driver at the terminal.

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
#include "cli/Commands.h"
#include "cli/OutputChecks.h"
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

constexpr int kMaxCount = 1000;
// How often the instrument's switch is looked at while the terminal is quiet.
constexpr int kPollMs = 100;

void Say(const Console& io, const std::string& text) {
    std::fprintf(io.err, "%s\n", Printable(text).c_str());
    std::fflush(io.err);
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
bool Calibrate(const Console& io) {
    MeasurementRecord record;
    CalibrationSequence sequence(&record);
    sequence.Init();
    while (true) {
        std::string asked = "The instrument needs a calibration.";
        if (const InstrumentDriver* driver = ActiveInstrumentDriver();
            driver != nullptr && !driver->CalibrationAdvice().empty()) {
            asked += " It asks: " + driver->CalibrationAdvice() + ".";
        }
        Say(io,
            asked + (sequence.calibrationStep == 0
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
            FailCauseAfter(io, kDeviceErrorMessage, InstrumentLastFailure().reason);
            return false;
        }
        if (outcome == CalibrationOutcome::kFinished) {
            Say(io, "Calibration done.");
            return true;
        }
    }
}

bool DriverEnded() {
    uint32_t state = 0;
    const int32_t status = CSDButtonPressed(&state);
    return status != 0 && status != kButtonPollStatusTolerated;
}

int RunMeasure(const Options& o, const Console& io) {
    if (!o.readChart.empty()) {
        return RunChartRead(o, io);
    }
    int count = 1;
    if (!o.count.empty()) {
        const char* end = o.count.data() + o.count.size();
        const auto [stop, error] = std::from_chars(o.count.data(), end, count);
        if (error != std::errc() || stop != end || count < 1 || count > kMaxCount) {
            return UsageError(io, o.command,
                              "--count must be a number from 1 to " + std::to_string(kMaxCount) +
                                  ", not '" + o.count + "'");
        }
    }
    const OnExisting onExisting = o.force ? OnExisting::kReplace : OnExisting::kRefuse;
    if (!o.output.empty()) {
        std::string cause;
        const AtomicWriteResult checked = CheckOutputFile(o.output, onExisting, &cause);
        if (checked != AtomicWriteResult::kOk) {
            return FailCauseAfter(
                io, kGenerateErrorMessage,
                checked == AtomicWriteResult::kExists ? cause + kForceHint : cause);
        }
    }
    if (ActiveInstrumentDriver() == nullptr) {
        return FailCauseAfter(io, kDeviceErrorMessage, InstrumentDriverFailure().reason);
    }
    Say(io, "Looking for the instrument ...");
    if (InstrumentOpenForMeasuring() == 0) {
        return FailCauseAfter(io, kDeviceErrorMessage, InstrumentLastFailure().reason);
    }

    CgatsExport content;
    content.descriptor = "patches measured with vellicor-cli";
    content.withCmyk = false;
    int status = 0;
    for (int patch = 1; patch <= count && status == 0;) {
        if (InstrumentNeedsCalibration() == 1) {
            if (!Calibrate(io)) {
                status = kExitFailed;
                break;
            }
            continue;
        }
        Say(io, "Patch " + std::to_string(patch) + " of " + std::to_string(count) +
                    ": place the instrument on it and press its button or Enter.");
        const Trigger trigger = WaitForTrigger(instrumentHasButton == 1);
        if (trigger == Trigger::kInputEnded) {
            status =
                FailCauseAfter(io, kLessDataMessage,
                               "the terminal's input ended after " + std::to_string(patch - 1) +
                                   " of " + std::to_string(count) + " patches");
            break;
        }
        MeasurementRecord record;
        const float nan = std::numeric_limits<float>::quiet_NaN();
        SetRecordFloat(&record, kRecordWordX, nan);
        // The library call itself: the readings own standard output.
        if (CSDMeasure(&record) != 0) {
            FailCauseAfter(io, kDeviceErrorMessage, InstrumentLastFailure().reason);
            if (DriverEnded()) {
                status = kExitFailed;
            }
            continue;  // the same patch again
        }
        const float x = RecordFloat(record, kRecordWordX);
        const float y = RecordFloat(record, kRecordWordY);
        const float z = RecordFloat(record, kRecordWordZ);
        if (const std::string problem = ReadingProblem(x, y, z); !problem.empty()) {
            FailCauseAfter(io, kDeviceErrorMessage, problem + "; measure the patch again");
            continue;  // the same patch again
        }
        CgatsPatch measured;
        measured.id = std::to_string(patch);
        std::array<float, 3> lab{};
        XyzToLab(x, y, z, &lab[0], &lab[1], &lab[2], kWhiteX, kWhiteY, kWhiteZ);
        measured.lab = {lab[0], lab[1], lab[2]};
        std::fprintf(io.out, "%d: L*a*b* %.2f %.2f %.2f\n", patch, lab[0], lab[1], lab[2]);
        std::fflush(io.out);
        content.patches.push_back(measured);
        ++patch;
    }
    if (InstrumentClose() == 0) {
        FailCauseAfter(io, kDeviceErrorMessage, InstrumentLastFailure().reason);
    }
    if (status != 0 || o.output.empty()) {
        return status;
    }
    Failure failure;
    if (WriteCgatsFile(o.output, content, &failure, onExisting) != 0) {
        return FailCauseAfter(io, kGenerateErrorMessage, o.output + ": " + failure.reason);
    }
    Say(io, o.output + ": " + std::to_string(content.patches.size()) + " patches");
    return 0;
}

constexpr OptionRow kCountOption = {
    .name = "--count", .value = OptionValue::kText, .argument = "N", .text = &Options::count};
// A chart's layout (.ti2) to read with chartread, patch by patch for an instrument without a
// strip mode.
constexpr OptionRow kReadChartOption = {.name = "--chart",
                                        .value = OptionValue::kText,
                                        .argument = "NAME.ti2",
                                        .text = &Options::readChart};
constexpr OptionRow kPatchByPatchOption = {
    .name = "--patch-by-patch", .with = "--chart", .flag = &Options::patchByPatch};
constexpr auto kMeasureOptions =
    Joined(std::array<OptionUse, 3>{{{&kCountOption}, {&kReadChartOption}, {&kPatchByPatchOption}}},
           kFileOutput);

}  // namespace

const CommandRow kMeasureCommand = {.word = "measure",
                                    .operandWords = "no operands",
                                    .options = kMeasureOptions,
                                    .run = RunMeasure};

}  // namespace vellicor::cli
