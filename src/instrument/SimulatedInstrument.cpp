/*
 * Plays the instrument library in memory, with its behaviour scripted from outside. Each driver
 * call passes through Enter, which logs it and takes a scripted failure; calls that need an open
 * library go through EnterOpen, which adds that check. Setting calls store their argument for
 * later inspection. Measure uses up queued readings before it falls back to the standing sample.
 */
#include "instrument/SimulatedInstrument.h"

#include "colour/ColourConversions.h"

namespace vellicor {

// The names stand in the order of the InstrumentCall values, since the value is the index. A new
// call needs its name at the same position and a larger kInstrumentCallCount.
const char* InstrumentCallName(InstrumentCall call) {
    static constexpr std::array<const char*, kInstrumentCallCount> kNames = {
        "CSDOpen",       "CSDInit",           "CSDHasButton",      "CSDPlaySound",
        "CSDGetMode",    "CSDGetMesData",     "CSDClose",          "CSDSetReflMesMode",
        "CSDSetMesData", "CSDSetWhitePoint",  "CSDSetDensityType", "CSDButtonPressed",
        "CSDMeasure",    "CSDCalibrateBlack", "CSDCalibrateWhite",
    };
    return kNames.at(static_cast<size_t>(call));
}

SimulatedInstrument::Xyz SimulatedInstrument::LabSample(float l, float a, float b) {
    // The fixed white makes L = 100, a = b = 0 come out as that white itself, which is the initial
    // sample.
    Xyz xyz{};
    LabToXyz(l, a, b, &xyz[0], &xyz[1], &xyz[2], kWhiteX, kWhiteY, kWhiteZ);
    return xyz;
}

void SimulatedInstrument::SetSampleXyz(float x, float y, float z) {
    sample_ = {x, y, z};
}

void SimulatedInstrument::SetSampleLab(float l, float a, float b) {
    sample_ = LabSample(l, a, b);
}

void SimulatedInstrument::QueueReadingXyz(float x, float y, float z) {
    readings_.push_back({x, y, z});
}

void SimulatedInstrument::QueueReadingLab(float l, float a, float b) {
    readings_.push_back(LabSample(l, a, b));
}

void SimulatedInstrument::PressButton(int32_t times) {
    // Zero and negative counts are ignored, so the pending count cannot be lowered from here.
    if (times > 0) {
        pendingPresses_ += times;
    }
}

void SimulatedInstrument::FailNext(InstrumentCall call, int32_t status) {
    // One slot per call: a second failure set before the call happens replaces the first. A status
    // of 0 still fills the slot, so a scripted Measure with 0 reports success but leaves the
    // record untouched.
    failures_.at(static_cast<size_t>(call)) = status;
}

int32_t SimulatedInstrument::CallCount(InstrumentCall call) const {
    int32_t count = 0;
    for (InstrumentCall made : calls_) {
        count += made == call ? 1 : 0;
    }
    return count;
}

// The failure is copied out and then cleared, so it applies to one call. The call is logged
// whether or not it fails, and CallCount therefore includes failed calls.
std::optional<int32_t> SimulatedInstrument::Enter(InstrumentCall call) {
    calls_.push_back(call);
    std::optional<int32_t>& failure = failures_.at(static_cast<size_t>(call));
    std::optional<int32_t> status = failure;
    failure.reset();
    return status;
}

std::optional<int32_t> SimulatedInstrument::EnterOpen(InstrumentCall call) {
    std::optional<int32_t> status = Enter(call);
    // A scripted status wins over the closed status, so a chosen failure shows up even before
    // Open.
    if (!status && !open_) {
        status = kNotOpenStatus;
    }
    return status;
}

bool SimulatedInstrument::TakePress() {
    // A held button is tested first and leaves pendingPresses_ alone; presses queued meanwhile are
    // reported after it is released.
    if (buttonHeld_) {
        return true;
    }
    if (pendingPresses_ > 0) {
        --pendingPresses_;
        return true;
    }
    return false;
}

int32_t SimulatedInstrument::Open() {
    // Open's failure answer is 0, so the scripted status value itself is dropped; its presence
    // alone matters.
    if (Enter(InstrumentCall::kOpen)) {
        return 0;
    }
    open_ = true;
    return 1;
}

int32_t SimulatedInstrument::Init(int32_t flags, int32_t port) {
    if (auto status = EnterOpen(InstrumentCall::kInit)) {
        return *status;
    }
    initFlags_ = flags;
    initPort_ = port;
    return 0;
}

int32_t SimulatedInstrument::HasButton() {
    if (EnterOpen(InstrumentCall::kHasButton)) {
        return 0;
    }
    return hasButton_ ? 1 : 0;
}

int32_t SimulatedInstrument::PlaySound(int32_t /*sound*/) {
    return EnterOpen(InstrumentCall::kPlaySound).value_or(0);
}

int32_t SimulatedInstrument::GetMode(int32_t* mode) {
    if (auto status = EnterOpen(InstrumentCall::kGetMode)) {
        return *status;
    }
    *mode = mode_;
    return 0;
}

int32_t SimulatedInstrument::GetMesData(int32_t* dataType) {
    if (auto status = EnterOpen(InstrumentCall::kGetMesData)) {
        return *status;
    }
    *dataType = dataType_;
    return 0;
}

int32_t SimulatedInstrument::Close() {
    if (auto status = EnterOpen(InstrumentCall::kClose)) {
        return *status;
    }
    // Only the open flag changes. Settings, queued readings and pending presses survive a close
    // and are still there after the next Open.
    open_ = false;
    return 0;
}

int32_t SimulatedInstrument::SetReflMesMode(int32_t reflection) {
    if (auto status = EnterOpen(InstrumentCall::kSetReflMesMode)) {
        return *status;
    }
    reflection_ = reflection;
    return 0;
}

int32_t SimulatedInstrument::SetMesData(int32_t dataType) {
    if (auto status = EnterOpen(InstrumentCall::kSetMesData)) {
        return *status;
    }
    dataType_ = dataType;
    return 0;
}

int32_t SimulatedInstrument::SetWhitePoint(int32_t whitePoint) {
    if (auto status = EnterOpen(InstrumentCall::kSetWhitePoint)) {
        return *status;
    }
    whitePoint_ = whitePoint;
    return 0;
}

int32_t SimulatedInstrument::SetDensityType(int32_t densityType) {
    if (auto status = EnterOpen(InstrumentCall::kSetDensityType)) {
        return *status;
    }
    densityType_ = densityType;
    return 0;
}

int32_t SimulatedInstrument::ButtonPressed(uint32_t* state) {
    // Enter is used instead of EnterOpen because a scripted status must not end the call early:
    // with one press pending and status 264, the caller gets state 1 together with 264, and the
    // press is used up.
    std::optional<int32_t> status = Enter(InstrumentCall::kButtonPressed);
    if (!open_) {
        return status.value_or(kNotOpenStatus);
    }
    *state = TakePress() ? 1u : 0u;
    return status.value_or(0);
}

int32_t SimulatedInstrument::Measure(MeasurementRecord* record) {
    if (auto status = EnterOpen(InstrumentCall::kMeasure)) {
        return *status;
    }
    Xyz xyz = sample_;
    // A queued reading is removed only here, past the failure check, so a failed measurement does
    // not lose it.
    if (!readings_.empty()) {
        xyz = readings_.front();
        readings_.pop_front();
    }
    *record = MeasurementRecord{};
    SetRecordFloat(record, kRecordWordX, xyz[0]);
    SetRecordFloat(record, kRecordWordY, xyz[1]);
    SetRecordFloat(record, kRecordWordZ, xyz[2]);
    return 0;
}

int32_t SimulatedInstrument::CalibrateBlack(MeasurementRecord* record) {
    if (auto status = EnterOpen(InstrumentCall::kCalibrateBlack)) {
        return *status;
    }
    // The pointer is stored and the record is neither read nor filled. It shows which record the
    // caller passed and must not be relied on after that record is gone.
    lastCalibrationRecord_ = record;
    return 0;
}

int32_t SimulatedInstrument::CalibrateWhite(MeasurementRecord* record) {
    if (auto status = EnterOpen(InstrumentCall::kCalibrateWhite)) {
        return *status;
    }
    lastCalibrationRecord_ = record;
    return 0;
}

SimulatedInstrument* ActiveSimulator() {
    // The cast yields nullptr both for another kind of driver and for no driver at all. Asking can
    // itself trigger the choice of driver.
    return dynamic_cast<SimulatedInstrument*>(ActiveInstrumentDriver());
}

}  // namespace vellicor
