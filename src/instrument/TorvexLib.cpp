/*
 * Gives the instrument library's plain functions a body by passing each call to the driver that is
 * active at that moment. All of them go through Forward, which returns the driver's own status
 * unchanged or, without a driver, the answer chosen by the caller. No state is kept here, and
 * neither the order of calls nor the arguments are checked, so both are left to the driver.
 */
#include "instrument/TorvexLib.h"

#include "instrument/InstrumentDriver.h"

namespace vellicor {
namespace {

// Calls the driver method, or answers `missing` when there is no driver.
template <typename Call>
int32_t Forward(int32_t missing, Call call) {
    // Looked up afresh on every call, so a change of driver takes effect with the next one.
    InstrumentDriver* driver = ActiveInstrumentDriver();
    return driver != nullptr ? call(*driver) : missing;
}

}  // namespace

int32_t CSDOpen() {
    // Non-zero means yes here, so a missing driver must answer 0; kNoDriverStatus is -1 and would
    // read as a successful open.
    return Forward(0, [](InstrumentDriver& d) { return d.Open(); });
}

int32_t CSDInit(int32_t flags, int32_t port) {
    return Forward(kNoDriverStatus, [&](InstrumentDriver& d) { return d.Init(flags, port); });
}

int32_t CSDHasButton() {
    // A yes-or-no answer like CSDOpen, hence 0 and not kNoDriverStatus.
    return Forward(0, [](InstrumentDriver& d) { return d.HasButton(); });
}

int32_t CSDPlaySound(int32_t sound) {
    return Forward(kNoDriverStatus, [&](InstrumentDriver& d) { return d.PlaySound(sound); });
}

int32_t CSDGetMode(int32_t* mode) {
    // Without a driver nothing is written to *mode, so the status has to be checked before the
    // value is used. The same holds for the other calls that take a pointer.
    return Forward(kNoDriverStatus, [&](InstrumentDriver& d) { return d.GetMode(mode); });
}

int32_t CSDGetMesData(int32_t* dataType) {
    return Forward(kNoDriverStatus, [&](InstrumentDriver& d) { return d.GetMesData(dataType); });
}

int32_t CSDClose() {
    return Forward(kNoDriverStatus, [](InstrumentDriver& d) { return d.Close(); });
}

int32_t CSDSetReflMesMode(int32_t reflection) {
    return Forward(kNoDriverStatus,
                   [&](InstrumentDriver& d) { return d.SetReflMesMode(reflection); });
}

int32_t CSDSetMesData(int32_t dataType) {
    return Forward(kNoDriverStatus, [&](InstrumentDriver& d) { return d.SetMesData(dataType); });
}

int32_t CSDSetWhitePoint(int32_t whitePoint) {
    return Forward(kNoDriverStatus,
                   [&](InstrumentDriver& d) { return d.SetWhitePoint(whitePoint); });
}

int32_t CSDSetDensityType(int32_t densityType) {
    return Forward(kNoDriverStatus,
                   [&](InstrumentDriver& d) { return d.SetDensityType(densityType); });
}

int32_t CSDButtonPressed(uint32_t* state) {
    return Forward(kNoDriverStatus, [&](InstrumentDriver& d) { return d.ButtonPressed(state); });
}

int32_t CSDMeasure(MeasurementRecord* record) {
    // The -1 for a missing driver stays distinct from the statuses 1 to 5 that SpotreadInstrument
    // defines.
    return Forward(kNoDriverStatus, [&](InstrumentDriver& d) { return d.Measure(record); });
}

int32_t CSDCalibrateBlack(MeasurementRecord* record) {
    return Forward(kNoDriverStatus, [&](InstrumentDriver& d) { return d.CalibrateBlack(record); });
}

int32_t CSDCalibrateWhite(MeasurementRecord* record) {
    return Forward(kNoDriverStatus, [&](InstrumentDriver& d) { return d.CalibrateWhite(record); });
}

}  // namespace vellicor
