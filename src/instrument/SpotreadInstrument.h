#pragma once
// The driver for real instruments: ArgyllCMS `spotread`, run as a child and spoken to as a
// person would, through its prompts. Readings taken with the instrument's own switch arrive
// unasked and are what the button poll reports. Every wait is bounded; while one lasts the
// instrument wait hook runs, so that a window can keep drawing.
//
// Calibration: spotread's reflective instruments (i1Pro, ColorMunki, DTP, Spectrolino ...)
// take their dark reading inside the one calibration they ask for, on the white tile or in the
// calibration position. The black step therefore only answers a dark prompt when the program
// shows one; otherwise it is skipped and succeeds, and the white step does the calibration.

#include <chrono>
#include <deque>
#include <optional>
#include <string>

#include "instrument/ChildProcess.h"
#include "instrument/InstrumentDriver.h"
#include "instrument/SpotreadOutput.h"

namespace vellicor {

inline constexpr char kSpotreadDriverName[] = "spotread";
// Names the program to run in place of `spotread` on PATH.
inline constexpr char kSpotreadProgramVariable[] = "VELLICOR_SPOTREAD";

struct SpotreadTimeouts {
    // Finding the instrument: the device scan can block for long on odd devices.
    std::chrono::milliseconds start{20000};
    std::chrono::milliseconds reading{20000};
    std::chrono::milliseconds calibration{60000};
    // Between "q" and ending the child by its process id.
    std::chrono::milliseconds close{3000};
};

class SpotreadInstrument final : public InstrumentDriver {
  public:
    // Statuses beside the library's: each leaves its cause in LastFailure().
    static constexpr int32_t kNotRunningStatus = 1;
    static constexpr int32_t kTimeoutStatus = 2;
    static constexpr int32_t kFailedStatus = 3;
    static constexpr int32_t kUnsupportedStatus = 4;
    static constexpr int32_t kBusyStatus = 5;

    // `program` empty: VELLICOR_SPOTREAD, else `spotread` on PATH, looked up at each start.
    explicit SpotreadInstrument(std::string program = {}, SpotreadTimeouts timeouts = {});
    ~SpotreadInstrument() override;

    int32_t Open() override;
    // Starts spotread on the port and waits for its first prompt.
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
    Failure LastFailure() const override { return failure_; }
    bool NeedsCalibration() const override;
    std::string CalibrationAdvice() const override { return calibrationStep_; }

    // The child's process id while it runs (-1 otherwise).
    pid_t ChildPid() const { return child_.Pid(); }

  private:
    enum class State {
        kStopped,
        kBusy,               // a key was sent; the next prompt says where we are
        kReady,              // at the reading prompt
        kRetry,              // at the retry prompt after a failed reading
        kCalibrationPrompt,  // waits for the instrument to be placed for calibration
        kCalibrationRetry,   // a calibration failed; any key tries again
        kEnded,
    };
    using Clock = std::chrono::steady_clock;

    // Reads what the child wrote until `done` holds or `limit` passes; false on timeout.
    template <typename Done>
    bool Pump(std::chrono::milliseconds limit, Done done);
    void Handle(const SpotreadEvent& event);
    void Ended();
    // "q", then the child's end by its process id if it has not gone within the close time.
    void Quit();
    bool Send(std::string_view keys);
    // Keeps the failure and returns its status.
    int32_t Refuse(int32_t status, std::string reason);
    // The same, and ends the child: the failure leaves its state unknown.
    int32_t Fail(int32_t status, std::string reason);
    std::string Seconds(std::chrono::milliseconds limit) const;
    // Answers the calibration prompt and waits for what follows; after a dark step the
    // white prompt is the expected next step.
    int32_t AnswerCalibration(bool darkStep);

    std::string program_;
    std::string resolved_;  // the program found by Open
    SpotreadTimeouts timeouts_;
    ChildProcess child_;
    SpotreadOutput output_;
    State state_ = State::kStopped;
    bool opened_ = false;
    bool inCall_ = false;
    bool waitCancelled_ = false;    // the last wait ended by CancelInstrumentWait
    bool awaitingReading_ = false;  // Measure sent the key: the next result is its answer
    bool instrumentSwitch_ = true;
    bool needsCalibration_ = false;
    bool calibrationDark_ = false;
    std::string calibrationStep_;
    // Readings taken with the switch, and switch readings that failed (with their cause).
    struct Press {
        std::array<double, 3> xyz{};
        std::string failure;
    };
    std::deque<Press> pressed_;
    // A reading of the switch, or of a burst of results with no prompt between them.
    void Pressed(Press press);
    bool promptSincePress_ = true;  // a prompt came since the last press
    // Hands out the oldest press as Measure's answer.
    int32_t TakePress(MeasurementRecord* record);
    std::optional<std::array<double, 3>> requested_;
    std::optional<std::string> readFailure_;
    std::optional<std::string> calibrationFailure_;
    std::optional<std::string> fatal_;
    Failure failure_;
};

}  // namespace vellicor
