#pragma once
// The operations the measuring dialogs and the calibration use on the instrument: open,
// close, reflection, configuration, the measuring button, a measurement. Each returns 1 for
// success and 0 for failure. Everything runs on the user-interface thread.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/Failure.h"
#include "instrument/MeasurementRecord.h"

namespace vellicor {

// Process-wide instrument state. instrumentHasButton is set once an instrument with a
// measuring button was opened and is never reset.
inline int32_t instrumentHasButton = 0;
inline int32_t instrumentMode = 0;
inline int32_t instrumentDataType = 0;

// Values passed to the library.
inline constexpr int32_t kMeasuringPort = 1;
inline constexpr int32_t kInstrumentModeMeasuring = 1;
inline constexpr int32_t kDataTypeColorimetric = 2;
inline constexpr int32_t kDataTypeDensity = 4;
inline constexpr int32_t kIlluminantD50 = 3;
inline constexpr int32_t kObserver2Degree = 0x10000000;
inline constexpr int32_t kObserver10Degree = 0x20000000;
inline constexpr int32_t kDensityStatusT = 0x53746154;
inline constexpr int32_t kDensityStatusE = 0x53746145;
inline constexpr int32_t kDensityStatusI = 0x53746149;
inline constexpr int32_t kDensityStatusA = 0x53746141;

// A status of the button poll that still carries a valid button state.
inline constexpr int32_t kButtonPollStatusTolerated = 264;

// How many polls after a calibration may still report a press before we give up discarding:
// an instrument stuck on "pressed" must not hang the window.
inline constexpr int32_t kMaxDiscardPolls = 50;

inline constexpr char kDeviceErrorMessage[] =
    "Measurement device error: Please check the serial port and the power line.";

int32_t InstrumentOpen(int32_t port);
int32_t InstrumentClose();
int32_t InstrumentSetReflection();
int32_t InstrumentConfigure(int32_t mode, int32_t dataType, int32_t illuminant, int32_t observer,
                            int32_t densityType);
// 1 when the measuring button has been pressed; with beep 1 a press also sounds the beep.
int32_t InstrumentButtonPressed(int32_t beep);
int32_t InstrumentMeasure(MeasurementRecord* record);
// One reading through InstrumentMeasure, as L*a*b* under D50; nothing when the measurement
// failed or gave a value that is not a number, which must reach no correction and no verdict
// (the cause: InstrumentLastFailure()).
std::optional<std::array<float, 3>> InstrumentMeasureLab(MeasurementRecord* record);

// Why the last instrument operation failed, as the driver (or the choice of driver) says: its
// status and reason, the reason empty when there is nothing beyond the status. The faces show
// the reason beside kDeviceErrorMessage.
Failure InstrumentLastFailure();
// 1 when the instrument waits for a calibration before it reads again.
int32_t InstrumentNeedsCalibration();

// The simple beep of a press. The core makes no platform call: the window installs its own.
// An empty hook is silent.
void SetInstrumentBeepHook(std::function<void()> hook);

// What a measuring dialog does when it opens: open on the measuring port, select reflection,
// configure colorimetric D50 / 2 degree. Later steps are not attempted after a failure, and an
// instrument that opened but could not be set up is closed again, so the port is free for
// the next attempt.
int32_t InstrumentOpenForMeasuring();

// Polls the button without beeping until it reports no press, so that presses made during a
// calibration are not taken as measurements. Gives up after kMaxDiscardPolls presses;
// returns 1 when the button came free.
int32_t InstrumentDiscardPresses();

}  // namespace vellicor
