#pragma once
// The default instrument driver: an instrument that exists only in memory. Tests script it,
// and a simulated-instrument panel of the window can drive it the same way: set the colour
// under it, press its button, make a chosen call fail.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "instrument/InstrumentDriver.h"

namespace vellicor {

enum class InstrumentCall : int32_t {
    kOpen,
    kInit,
    kHasButton,
    kPlaySound,
    kGetMode,
    kGetMesData,
    kClose,
    kSetReflMesMode,
    kSetMesData,
    kSetWhitePoint,
    kSetDensityType,
    kButtonPressed,
    kMeasure,
    kCalibrateBlack,
    kCalibrateWhite,
};
inline constexpr size_t kInstrumentCallCount = 15;

// The library's name of the call ("CSDOpen" ...).
const char* InstrumentCallName(InstrumentCall call);

class SimulatedInstrument final : public InstrumentDriver {
  public:
    // What calls other than CSDOpen return while the simulated library is closed.
    static constexpr int32_t kNotOpenStatus = 1;

    using Xyz = std::array<float, 3>;

    // The colour under the instrument, read by every measurement while no queued reading
    // waits. Starts as the paper-white of the system's white point.
    void SetSampleXyz(float x, float y, float z);
    // L*a*b* relative to the system's white.
    void SetSampleLab(float l, float a, float b);
    Xyz SampleXyz() const { return sample_; }

    // Readings taken, in order, by the next successful measurements.
    void QueueReadingXyz(float x, float y, float z);
    void QueueReadingLab(float l, float a, float b);
    size_t QueuedReadings() const { return readings_.size(); }

    // Presses of the measuring button; each is reported by one poll.
    void PressButton(int32_t times = 1);
    int32_t PendingPresses() const { return pendingPresses_; }
    // A button stuck down reports a press on every poll.
    void SetButtonHeld(bool held) { buttonHeld_ = held; }

    // The next call of `call` returns `status` and does nothing else (CSDOpen and
    // CSDHasButton answer no). A failing CSDButtonPressed still reports, and takes, a
    // waiting press: how the caller reads the status is what decides.
    void FailNext(InstrumentCall call, int32_t status);

    void SetHasButton(bool hasButton) { hasButton_ = hasButton; }
    // The instrument mode CSDGetMode reports.
    void SetMode(int32_t mode) { mode_ = mode; }

    bool IsOpen() const { return open_; }
    const std::vector<InstrumentCall>& Calls() const { return calls_; }
    int32_t CallCount(InstrumentCall call) const;
    void ClearCalls() { calls_.clear(); }

    // Settings as the library was last told them.
    int32_t InitFlags() const { return initFlags_; }
    int32_t InitPort() const { return initPort_; }
    int32_t ReflectionMode() const { return reflection_; }
    int32_t DataType() const { return dataType_; }
    int32_t WhitePoint() const { return whitePoint_; }
    int32_t DensityType() const { return densityType_; }
    const MeasurementRecord* LastCalibrationRecord() const { return lastCalibrationRecord_; }

    int32_t Open() override;
    int32_t Init(int32_t flags, int32_t port) override;
    int32_t HasButton() override;
    int32_t PlaySound(int32_t sound) override;
    int32_t GetMode(int32_t* mode) override;
    int32_t GetMesData(int32_t* dataType) override;
    int32_t Close() override;
    int32_t SetReflMesMode(int32_t reflection) override;
    int32_t SetMesData(int32_t dataType) override;
    int32_t SetWhitePoint(int32_t whitePoint) override;
    int32_t SetDensityType(int32_t densityType) override;
    int32_t ButtonPressed(uint32_t* state) override;
    int32_t Measure(MeasurementRecord* record) override;
    int32_t CalibrateBlack(MeasurementRecord* record) override;
    int32_t CalibrateWhite(MeasurementRecord* record) override;

  private:
    // Logs the call and answers the failure set for it, if any.
    std::optional<int32_t> Enter(InstrumentCall call);
    // Enter, then the closed-library status for calls that need it open.
    std::optional<int32_t> EnterOpen(InstrumentCall call);
    bool TakePress();

    Xyz sample_ = LabSample(100.0f, 0.0f, 0.0f);
    std::deque<Xyz> readings_;
    int32_t pendingPresses_ = 0;
    bool buttonHeld_ = false;
    std::array<std::optional<int32_t>, kInstrumentCallCount> failures_{};
    bool hasButton_ = true;
    int32_t mode_ = 1;
    bool open_ = false;
    std::vector<InstrumentCall> calls_;
    int32_t initFlags_ = 0;
    int32_t initPort_ = 0;
    int32_t reflection_ = 0;
    int32_t dataType_ = 2;
    int32_t whitePoint_ = 0;
    int32_t densityType_ = 0;
    const MeasurementRecord* lastCalibrationRecord_ = nullptr;

    static Xyz LabSample(float l, float a, float b);
};

// The active driver when it is the simulator, else nullptr.
SimulatedInstrument* ActiveSimulator();

}  // namespace vellicor
