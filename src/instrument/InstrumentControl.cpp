#include "instrument/InstrumentControl.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "colour/ColourConversions.h"
#include "instrument/InstrumentDriver.h"
#include "instrument/TorvexLib.h"

namespace vellicor {
namespace {

constexpr int32_t kOpenSound = 1;
constexpr int32_t kReflection = 1;

std::function<void()>& BeepHook() {
    static std::function<void()> hook;
    return hook;
}

}  // namespace

void SetInstrumentBeepHook(std::function<void()> hook) {
    BeepHook() = std::move(hook);
}

Failure InstrumentLastFailure() {
    const InstrumentDriver* driver = ActiveInstrumentDriver();
    return driver != nullptr ? driver->LastFailure() : InstrumentDriverFailure();
}

int32_t InstrumentNeedsCalibration() {
    const InstrumentDriver* driver = ActiveInstrumentDriver();
    return driver != nullptr && driver->NeedsCalibration() ? 1 : 0;
}

int32_t InstrumentOpen(int32_t port) {
    // CSDOpen and CSDHasButton answer non-zero for yes while CSDInit answers 0 for success, hence
    // the mixed tests. An instrument without a button counts as a failed open.
    bool opened = CSDOpen() != 0 && CSDInit(0, port) == 0 && CSDHasButton() != 0;
    if (opened) {
        instrumentHasButton = 1;
        CSDPlaySound(kOpenSound);
        opened = CSDGetMode(&instrumentMode) == 0 && CSDGetMesData(&instrumentDataType) == 0;
    }
    if (!opened) {
        // The result of this close is ignored; the caller is told of the failed open.
        InstrumentClose();
        return 0;
    }
    return 1;
}

int32_t InstrumentClose() {
    return CSDClose() == 0 ? 1 : 0;
}

int32_t InstrumentSetReflection() {
    if (instrumentHasButton == 0) {
        return 0;
    }
    return CSDSetReflMesMode(kReflection) == 0 ? 1 : 0;
}

int32_t InstrumentConfigure(int32_t mode, int32_t dataType, int32_t illuminant, int32_t observer,
                            int32_t densityType) {
    instrumentMode = mode;
    // The instrument's answer replaces the requested mode, so the branch below follows the mode it
    // is really in.
    if (CSDGetMode(&instrumentMode) != 0) {
        return 0;
    }
    // Other instrument modes take no settings from us.
    if (instrumentMode != kInstrumentModeMeasuring) {
        return 1;
    }
    if (CSDSetMesData(dataType) != 0) {
        return 0;
    }
    int32_t status = 0;
    if (dataType == kDataTypeColorimetric) {
        // Illuminant and observer share one word: D50 with 2 degree is 3 | 0x10000000 =
        // 0x10000003.
        status = CSDSetWhitePoint(illuminant | observer);
    } else if (dataType == kDataTypeDensity) {
        status = CSDSetDensityType(densityType);
    }
    return status == 0 ? 1 : 0;
}

int32_t InstrumentButtonPressed(int32_t beep) {
    uint32_t state = 0;
    int32_t status = CSDButtonPressed(&state);
    if (status != 0 && status != kButtonPollStatusTolerated) {
        std::printf("Problem waiting for press - %d\n", status);
        std::fflush(stdout);
        return 0;
    }
    // The low byte alone holds the press: 0x01 is a press, 0x100 is none.
    if ((state & 0xFFu) == 0) {
        return 0;
    }
    if (beep == 1 && BeepHook()) {
        BeepHook()();
    }
    return 1;
}

int32_t InstrumentMeasure(MeasurementRecord* record) {
    int32_t status = CSDMeasure(record);
    if (status != 0) {
        std::printf("Problem Making Measurement - %d\n", status);
        std::fflush(stdout);
        return 0;
    }
    return 1;
}

std::optional<std::array<float, 3>> InstrumentMeasureLab(MeasurementRecord* record) {
    const bool measured = InstrumentMeasure(record) == 1;
    const float x = RecordFloat(*record, kRecordWordX);
    const float y = RecordFloat(*record, kRecordWordY);
    const float z = RecordFloat(*record, kRecordWordZ);
    if (!measured || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
        return std::nullopt;
    }
    std::array<float, 3> lab{};
    XyzToLab(x, y, z, &lab[0], &lab[1], &lab[2], kWhiteX, kWhiteY, kWhiteZ);
    return lab;
}

int32_t InstrumentOpenForMeasuring() {
    if (InstrumentOpen(kMeasuringPort) == 0) {
        return 0;
    }
    if (InstrumentSetReflection() == 0 ||
        InstrumentConfigure(kInstrumentModeMeasuring, kDataTypeColorimetric, kIlluminantD50,
                            kObserver2Degree, kDensityStatusA) == 0) {
        InstrumentClose();
        return 0;
    }
    return 1;
}

int32_t InstrumentDiscardPresses() {
    for (int32_t poll = 0; poll < kMaxDiscardPolls; ++poll) {
        // A failed poll also gives 0 and ends the loop.
        if (InstrumentButtonPressed(0) == 0) {
            return 1;
        }
    }
    return 0;
}

}  // namespace vellicor
