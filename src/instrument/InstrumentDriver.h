#pragma once
// What stands behind the instrument library's calls: a driver per kind of instrument. The
// process uses one driver at a time, chosen by VELLICOR_INSTRUMENT; the simulator is the
// default; ArgyllCMS spotread drives real instruments.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/Failure.h"
#include "instrument/MeasurementRecord.h"

namespace vellicor {

// One method per library call, with the library's success conventions: Open and HasButton
// answer non-zero for yes, every other call returns 0 for success or a non-zero status.
class InstrumentDriver {
  public:
    virtual ~InstrumentDriver() = default;

    virtual int32_t Open() = 0;
    virtual int32_t Init(int32_t flags, int32_t port) = 0;
    virtual int32_t HasButton() = 0;
    virtual int32_t PlaySound(int32_t sound) = 0;
    virtual int32_t GetMode(int32_t* mode) = 0;
    virtual int32_t GetMesData(int32_t* dataType) = 0;
    virtual int32_t Close() = 0;
    virtual int32_t SetReflMesMode(int32_t reflection) = 0;
    virtual int32_t SetMesData(int32_t dataType) = 0;
    virtual int32_t SetWhitePoint(int32_t whitePoint) = 0;
    virtual int32_t SetDensityType(int32_t densityType) = 0;
    virtual int32_t ButtonPressed(uint32_t* state) = 0;
    virtual int32_t Measure(MeasurementRecord* record) = 0;
    virtual int32_t CalibrateBlack(MeasurementRecord* record) = 0;
    virtual int32_t CalibrateWhite(MeasurementRecord* record) = 0;

    // The last failure the driver has words for: the status its call returned (in the
    // library's numbers, as the call gave it, not those of base/Status.h) and the cause in the
    // instrument's or its program's words. Kept until a later failure replaces it; an empty
    // reason when the driver has nothing to add to the status.
    virtual Failure LastFailure() const { return {}; }
    // The instrument asked for a calibration before it reads again.
    virtual bool NeedsCalibration() const { return false; }
    // What the instrument asks the user to do for the calibration it waits for, if it said.
    virtual std::string CalibrationAdvice() const { return {}; }
};

inline constexpr char kInstrumentDriverVariable[] = "VELLICOR_INSTRUMENT";
inline constexpr char kSimulatorDriverName[] = "simulator";

// Runs while a driver waits for its instrument (every few tens of milliseconds), so that a
// window can keep drawing. The hook must not call the instrument: such calls fail as busy.
// Returns the hook it replaces.
std::function<void()> SetInstrumentWaitHook(std::function<void()> hook);
void RunInstrumentWaitHook();
// Asked from the wait hook (a Cancel button beside the wait): the wait in progress gives up and
// its call fails as cancelled. TakeInstrumentWaitCancel tells a driver so, once.
void CancelInstrumentWait();
bool TakeInstrumentWaitCancel();

// Creates the driver of that name; an empty name means the simulator. An unknown name gives
// nullptr and, in `failure` (which may be null), kNoDriverStatus with a reason that names the
// variable and the known drivers.
std::unique_ptr<InstrumentDriver> CreateInstrumentDriver(std::string_view name, Failure* failure);

// The driver the library calls go to. On first use it is chosen from VELLICOR_INSTRUMENT;
// nullptr when that names no known driver (every call then fails).
InstrumentDriver* ActiveInstrumentDriver();

// Replaces the active driver (tests, a simulated-instrument panel). nullptr makes the next
// use choose again from the environment.
void SetActiveInstrumentDriver(std::unique_ptr<InstrumentDriver> driver);

// Why there is no active driver (kNoDriverStatus and the reason); status kOk while there is one.
Failure InstrumentDriverFailure();

}  // namespace vellicor
