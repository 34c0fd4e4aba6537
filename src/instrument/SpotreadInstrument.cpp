#include "instrument/SpotreadInstrument.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "instrument/InstrumentControl.h"
#include "instrument/MeasurementRecord.h"

namespace vellicor {
namespace {

// How long one wait for output lasts before the wait hook runs again.
constexpr std::chrono::milliseconds kWaitSlice{40};

// Keys as spotread takes them when its input is not a terminal: one character and a newline.
constexpr std::string_view kReadKey = " \n";
constexpr std::string_view kQuitKey = "q\n";
constexpr std::string_view kCalibrateKey = "k\n";
constexpr std::string_view kSkipSavedKey = "n\n";

// The record's white is Y = 1; spotread's is Y = 100.
void FillRecord(MeasurementRecord* record, const std::array<double, 3>& xyz) {
    *record = MeasurementRecord{};
    // The scales differ by a factor of 100: a Y of 50 from the program is stored as 0.5.
    SetRecordFloat(record, kRecordWordX, static_cast<float>(xyz[0] / 100.0));
    SetRecordFloat(record, kRecordWordY, static_cast<float>(xyz[1] / 100.0));
    SetRecordFloat(record, kRecordWordZ, static_cast<float>(xyz[2] / 100.0));
}

// Keeps one call at a time: a wait hook that lets the window run may call back in.
class CallGuard {
  public:
    // entered_ takes the old value of the flag before the body sets it. A nested guard therefore
    // sees true, reports not entered, and leaves the flag for the outer guard to clear.
    explicit CallGuard(bool* flag) : flag_(flag), entered_(!*flag) { *flag_ = true; }
    ~CallGuard() {
        if (entered_) {
            *flag_ = false;
        }
    }
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;
    bool Entered() const { return entered_; }

  private:
    bool* flag_;
    bool entered_;
};

}  // namespace

// An empty program name leaves the choice to Open, which then looks at the environment.
SpotreadInstrument::SpotreadInstrument(std::string program, SpotreadTimeouts timeouts)
    : program_(std::move(program)), timeouts_(timeouts) {}

SpotreadInstrument::~SpotreadInstrument() {
    Quit();
}

// Asks the program to leave before forcing it. The close timeout is split over the two attempts,
// so the polite part waits no longer than the configured limit in total.
void SpotreadInstrument::Quit() {
    if (child_.Running()) {
        // At a calibration prompt the first "q" only abandons the calibration.
        const auto half = timeouts_.close / 2;
        for (int attempt = 0; attempt < 2; ++attempt) {
            child_.Write(kQuitKey);
            if (child_.WaitExit(half)) {
                break;
            }
        }
    }
    // Whatever did not take the key ends by its process id, with its group.
    child_.Kill();
}

std::string SpotreadInstrument::Seconds(std::chrono::milliseconds limit) const {
    // Rounds to the nearest tenth and drops a zero tenth: 1500 ms gives 15 tenths and "1.5 s",
    // while 1960 ms gives 20 tenths and "2 s".
    const auto tenths = (limit.count() + 50) / 100;
    return std::to_string(tenths / 10) +
           (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : "") + " s";
}

bool SpotreadInstrument::NeedsCalibration() const {
    // The flag covers the time between prompts: the instrument may have asked for a calibration
    // while state_ is still busy or at a retry. The next reading prompt clears it.
    return state_ == State::kCalibrationPrompt || state_ == State::kCalibrationRetry ||
           needsCalibration_;
}

int32_t SpotreadInstrument::Refuse(int32_t status, std::string reason) {
    failure_ = Failure{status, std::move(reason)};
    return status;
}

int32_t SpotreadInstrument::Fail(int32_t status, std::string reason) {
    Refuse(status, std::move(reason));
    if (child_.Running()) {
        child_.Kill();
    }
    state_ = State::kEnded;
    return status;
}

bool SpotreadInstrument::Send(std::string_view keys) {
    if (!child_.Write(keys)) {
        return false;
    }
    // Leaving the old prompt state here is what makes a following Pump wait: with state_ still
    // kReady, a test for kReady would pass before the program had answered. A failed write leaves
    // the state as it was.
    state_ = State::kBusy;
    return true;
}

void SpotreadInstrument::Ended() {
    state_ = State::kEnded;
    const std::optional<int> status = child_.WaitExit(timeouts_.close);
    // What it left behind (a descendant holding its output) ends with it.
    child_.Kill();
    if (fatal_) {
        return;
    }
    // An exit without a fatal line still says why in what it printed last.
    std::string cause = "spotread ended";
    if (status) {
        cause += *status == 127 ? " (it could not be run)"
                                : " with exit status " + std::to_string(*status);
    }
    std::string recent = output_.RecentText();
    while (!recent.empty() && recent.back() == '\n') {
        recent.pop_back();
    }
    const size_t lastLine = recent.rfind('\n');
    if (!recent.empty()) {
        cause += ": " + recent.substr(lastLine == std::string::npos ? 0 : lastLine + 1);
    }
    fatal_ = cause;
}

void SpotreadInstrument::Handle(const SpotreadEvent& event) {
    using K = SpotreadEventKind;
    switch (event.kind) {
        case K::kReadingPrompt:
            promptSincePress_ = true;
            state_ = State::kReady;
            instrumentSwitch_ = event.instrumentSwitch;
            needsCalibration_ = false;
            calibrationStep_.clear();
            break;
        case K::kResult:
            // A reading nobody asked for is the instrument's switch.
            if (awaitingReading_ && !requested_) {
                requested_ = event.xyz;
            } else {
                Pressed({event.xyz, {}});
            }
            break;
        case K::kReadFailed:
            if (awaitingReading_) {
                readFailure_ = event.text;
            } else {
                // The switch's reading failed: the press is still reported, with its cause.
                Pressed({{}, event.text});
            }
            break;
        case K::kFailureDetail:
            if (!awaitingReading_ && !pressed_.empty() && !pressed_.back().failure.empty()) {
                pressed_.back().failure += " " + event.text;
            } else if (readFailure_) {
                *readFailure_ += " " + event.text;
            } else if (calibrationFailure_) {
                *calibrationFailure_ += " " + event.text;
            }
            break;
        case K::kRetryPrompt:
            promptSincePress_ = true;
            // Back to the reading prompt: the next reading is the user's to start.
            state_ = State::kRetry;
            break;
        case K::kNeedsCalibration:
            needsCalibration_ = true;
            break;
        case K::kCalibrationStep:
            if (state_ != State::kCalibrationPrompt) {
                calibrationStep_.clear();
                calibrationDark_ = false;
            }
            {
                std::string_view step = event.text;
                while (!step.empty() && step.back() == ',') {
                    step.remove_suffix(1);
                }
                calibrationStep_ += calibrationStep_.empty() ? "" : "; ";
                calibrationStep_ += step;
            }
            calibrationDark_ = calibrationDark_ || event.dark;
            break;
        case K::kCalibrationPrompt:
            state_ = State::kCalibrationPrompt;
            needsCalibration_ = true;
            break;
        case K::kCalibrationFailed:
            calibrationFailure_ = event.text;
            needsCalibration_ = true;
            break;
        case K::kCalibrationRetry:
            state_ = State::kCalibrationRetry;
            needsCalibration_ = true;
            break;
        case K::kSavedReadingsPrompt:
            Send(kSkipSavedKey);
            break;
        case K::kFatal:
            if (!fatal_) {
                fatal_ = event.text;
            }
            break;
        case K::kText:
            break;
    }
}

void SpotreadInstrument::Pressed(Press press) {
    // Each press of the switch ends with the program asking for the next reading: results
    // without a prompt between them are one burst, one press, which reports the last of them
    // that arrived before it was taken.
    if (promptSincePress_) {
        pressed_.push_back(std::move(press));
    } else if (!pressed_.empty()) {
        pressed_.back() = std::move(press);
    }  // else the burst's press was taken already
    promptSincePress_ = false;
}

template <typename Done>
bool SpotreadInstrument::Pump(std::chrono::milliseconds limit, Done done) {
    const auto deadline = Clock::now() + limit;
    while (true) {
        for (const SpotreadEvent& event : output_.TakeEvents()) {
            Handle(event);
        }
        if (done() || state_ == State::kEnded) {
            return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        std::string text;
        const bool open =
            child_.Read(&text, std::clamp(left, std::chrono::milliseconds(0), kWaitSlice));
        output_.Append(text);
        // A descendant that left spotread's group may hold the output open after spotread
        // itself has gone: the program has ended all the same.
        if (!open || (text.empty() && child_.Ended())) {
            for (const SpotreadEvent& event : output_.TakeEvents()) {
                Handle(event);
            }
            Ended();
            return true;
        }
        // The deadline holds while output keeps arriving, too.
        if (left.count() <= 0) {
            for (const SpotreadEvent& event : output_.TakeEvents()) {
                Handle(event);
            }
            return done() || state_ == State::kEnded;
        }
        if (text.empty()) {
            RunInstrumentWaitHook();
            if (TakeInstrumentWaitCancel()) {
                waitCancelled_ = true;
                return false;
            }
        }
    }
}

int32_t SpotreadInstrument::Open() {
    const CallGuard guard(&inCall_);
    if (!guard.Entered()) {
        return 0;
    }
    failure_ = Failure{};
    std::string program = program_;
    if (program.empty()) {
        const char* named = std::getenv(kSpotreadProgramVariable);
        program = named != nullptr && *named != '\0' ? named : "spotread";
    }
    const std::string path = FindExecutable(program);
    if (path.empty()) {
        // Open answers no with 0; the failure says what a call made next would return.
        Refuse(kNotRunningStatus,
               "program not found: " + program +
                   (program.find('/') == std::string::npos ? " (not on PATH)" : ""));
        return 0;
    }
    resolved_ = path;
    opened_ = true;
    return 1;
}

int32_t SpotreadInstrument::Init(int32_t /*flags*/, int32_t port) {
    const CallGuard guard(&inCall_);
    if (!guard.Entered()) {
        return kBusyStatus;
    }
    if (!opened_) {
        return Refuse(kNotRunningStatus, "spotread is not open");
    }
    child_.Kill();
    output_ = SpotreadOutput{};
    pressed_.clear();
    promptSincePress_ = true;
    requested_.reset();
    readFailure_.reset();
    calibrationFailure_.reset();
    fatal_.reset();
    needsCalibration_ = false;
    calibrationStep_.clear();
    Failure started;
    // The program must not wait on a terminal that is not there.
    if (!child_.Start(resolved_, {"-c", std::to_string(port)}, {"ARGYLL_NOT_INTERACTIVE=1"},
                      &started)) {
        return Fail(kFailedStatus, std::move(started.reason));
    }
    state_ = State::kBusy;
    waitCancelled_ = false;
    TakeInstrumentWaitCancel();  // a cancel left from an earlier wait is not this one's
    const bool answered = Pump(timeouts_.start, [this] {
        return state_ == State::kReady || state_ == State::kCalibrationPrompt ||
               state_ == State::kCalibrationRetry || fatal_.has_value();
    });
    if (fatal_) {
        return Fail(kFailedStatus, *fatal_);
    }
    if (!answered && waitCancelled_) {
        return Fail(kFailedStatus, "the wait for the instrument was cancelled");
    }
    if (!answered) {
        return Fail(kTimeoutStatus, "spotread did not find the instrument within " +
                                        Seconds(timeouts_.start) +
                                        " (no prompt to take a reading)");
    }
    return 0;
}

int32_t SpotreadInstrument::HasButton() {
    if (state_ == State::kEnded || !child_.Running()) {
        return 0;
    }
    if (!instrumentSwitch_) {
        Refuse(kUnsupportedStatus, "the instrument has no switch to take a reading");
        return 0;
    }
    return 1;
}

int32_t SpotreadInstrument::PlaySound(int32_t /*sound*/) {
    return 0;
}

int32_t SpotreadInstrument::GetMode(int32_t* mode) {
    if (!child_.Running()) {
        return kNotRunningStatus;
    }
    *mode = kInstrumentModeMeasuring;
    return 0;
}

int32_t SpotreadInstrument::GetMesData(int32_t* dataType) {
    if (!child_.Running()) {
        return kNotRunningStatus;
    }
    *dataType = kDataTypeColorimetric;
    return 0;
}

// spotread -c N reads reflective spots and reports XYZ under D50 for the 2 degree observer:
// that, and nothing else, is what the library may be asked for.
int32_t SpotreadInstrument::SetReflMesMode(int32_t reflection) {
    if (reflection != 1) {
        return Refuse(kUnsupportedStatus, "spotread is run for reflective readings only");
    }
    return child_.Running() ? 0 : kNotRunningStatus;
}

int32_t SpotreadInstrument::SetMesData(int32_t dataType) {
    if (dataType != kDataTypeColorimetric) {
        return Refuse(kUnsupportedStatus, "spotread gives colorimetric readings only");
    }
    return child_.Running() ? 0 : kNotRunningStatus;
}

int32_t SpotreadInstrument::SetWhitePoint(int32_t whitePoint) {
    if (whitePoint != (kIlluminantD50 | kObserver2Degree)) {
        return Refuse(kUnsupportedStatus,
                      "spotread reads under D50 with the 2 degree observer only");
    }
    return child_.Running() ? 0 : kNotRunningStatus;
}

int32_t SpotreadInstrument::SetDensityType(int32_t /*densityType*/) {
    return Refuse(kUnsupportedStatus, "spotread gives no densities");
}

int32_t SpotreadInstrument::Close() {
    const CallGuard guard(&inCall_);
    if (!guard.Entered()) {
        return kBusyStatus;
    }
    // Clearing opened_ makes Init refuse until the next Open. Closing something that was not open
    // succeeds as well.
    opened_ = false;
    Quit();
    state_ = State::kStopped;
    pressed_.clear();
    return 0;
}

int32_t SpotreadInstrument::ButtonPressed(uint32_t* state) {
    const CallGuard guard(&inCall_);
    if (!guard.Entered()) {
        return kBusyStatus;
    }
    if (state_ == State::kStopped || state_ == State::kEnded) {
        return Refuse(kNotRunningStatus, fatal_.value_or("spotread is not running"));
    }
    Pump(std::chrono::milliseconds(0), [] { return false; });
    if (state_ == State::kRetry) {
        // A failed reading was reported; the switch can take the next one.
        Send(kReadKey);
    }
    *state = pressed_.empty() ? 0u : 1u;
    if (pressed_.empty() && state_ == State::kEnded) {
        return Refuse(kNotRunningStatus, fatal_.value_or("spotread ended"));
    }
    return 0;
}

int32_t SpotreadInstrument::TakePress(MeasurementRecord* record) {
    const Press press = pressed_.front();
    pressed_.pop_front();
    if (!press.failure.empty()) {
        return Refuse(kFailedStatus, press.failure);
    }
    FillRecord(record, press.xyz);
    return 0;
}

int32_t SpotreadInstrument::Measure(MeasurementRecord* record) {
    const CallGuard guard(&inCall_);
    if (!guard.Entered()) {
        return kBusyStatus;
    }
    if (!pressed_.empty()) {
        return TakePress(record);
    }
    if (state_ == State::kStopped || state_ == State::kEnded) {
        return Refuse(kNotRunningStatus, fatal_.value_or("spotread is not running"));
    }
    // Whatever arrived meanwhile decides where the program stands.
    Pump(std::chrono::milliseconds(0), [] { return false; });
    if (!pressed_.empty()) {
        return TakePress(record);
    }
    if (NeedsCalibration()) {
        return Refuse(kFailedStatus,
                      "the instrument needs a calibration first" +
                          (calibrationStep_.empty() ? std::string() : ": " + calibrationStep_));
    }
    if (state_ == State::kRetry) {
        // Out of a failed reading first, back to the prompt the reading is taken from.
        Send(kReadKey);
    }
    if (state_ == State::kBusy) {
        // A retry key or a skipped prompt is still being answered.
        Pump(timeouts_.reading, [this] { return state_ != State::kBusy; });
    }
    if (!pressed_.empty()) {
        return TakePress(record);
    }
    if (state_ != State::kReady) {
        return Fail(kTimeoutStatus, "spotread did not come back to its prompt within " +
                                        Seconds(timeouts_.reading));
    }
    requested_.reset();
    readFailure_.reset();
    fatal_.reset();
    awaitingReading_ = true;
    if (!Send(kReadKey)) {
        awaitingReading_ = false;
        Ended();
        return Refuse(kNotRunningStatus, fatal_.value_or("spotread ended"));
    }
    // A failure is complete with its retry prompt: the cause may follow on its own line.
    const bool answered = Pump(timeouts_.reading, [this] {
        return requested_.has_value() || fatal_.has_value() || state_ != State::kBusy;
    });
    awaitingReading_ = false;
    if (requested_) {
        FillRecord(record, *requested_);
        requested_.reset();
        return 0;
    }
    if (fatal_) {
        return Fail(kFailedStatus, *fatal_);
    }
    if (readFailure_) {
        if (!answered) {
            return Fail(kFailedStatus, *readFailure_);
        }
        return Refuse(kFailedStatus, *readFailure_);
    }
    if (NeedsCalibration()) {
        return Refuse(kFailedStatus, "the instrument needs a calibration first");
    }
    if (!answered) {
        return Fail(kTimeoutStatus,
                    "spotread gave no reading within " + Seconds(timeouts_.reading));
    }
    return Refuse(kFailedStatus, "spotread gave no reading");
}

int32_t SpotreadInstrument::AnswerCalibration(bool darkStep) {
    calibrationFailure_.reset();
    fatal_.reset();
    if (!Send(kReadKey)) {
        Ended();
        return Fail(kNotRunningStatus, fatal_.value_or("spotread ended"));
    }
    const bool answered = Pump(timeouts_.calibration, [this] {
        return state_ == State::kReady || state_ == State::kCalibrationPrompt ||
               state_ == State::kCalibrationRetry || fatal_.has_value();
    });
    if (fatal_) {
        return Fail(kFailedStatus, *fatal_);
    }
    if (!answered) {
        return Fail(kTimeoutStatus,
                    "the calibration did not end within " + Seconds(timeouts_.calibration));
    }
    if (state_ == State::kCalibrationRetry) {
        return Refuse(kFailedStatus, calibrationFailure_.value_or("the calibration failed"));
    }
    if (state_ == State::kCalibrationPrompt) {
        if (darkStep && !calibrationDark_) {
            return 0;  // the white step comes next, as in the calibration dialog
        }
        // The instrument asks for one more step; the next press answers it.
        return Refuse(kFailedStatus,
                      "the instrument asks for another calibration step: " + calibrationStep_);
    }
    return 0;
}

int32_t SpotreadInstrument::CalibrateBlack(MeasurementRecord* /*record*/) {
    const CallGuard guard(&inCall_);
    if (!guard.Entered()) {
        return kBusyStatus;
    }
    if (state_ == State::kStopped || state_ == State::kEnded) {
        return Refuse(kNotRunningStatus, fatal_.value_or("spotread is not running"));
    }
    Pump(std::chrono::milliseconds(0), [] { return false; });
    if (state_ == State::kCalibrationPrompt && calibrationDark_) {
        return AnswerCalibration(true);
    }
    // No dark step of its own: the white step calibrates the dark reading as well.
    return 0;
}

int32_t SpotreadInstrument::CalibrateWhite(MeasurementRecord* /*record*/) {
    const CallGuard guard(&inCall_);
    if (!guard.Entered()) {
        return kBusyStatus;
    }
    if (state_ == State::kStopped || state_ == State::kEnded) {
        return Refuse(kNotRunningStatus, fatal_.value_or("spotread is not running"));
    }
    Pump(std::chrono::milliseconds(0), [] { return false; });
    if (state_ == State::kBusy) {
        Pump(timeouts_.reading, [this] { return state_ != State::kBusy; });
    }
    if (state_ == State::kRetry) {
        Send(kReadKey);
        Pump(timeouts_.reading, [this] { return state_ != State::kBusy; });
    }
    if (state_ == State::kReady) {
        // Asked for at the reading prompt: the program then shows where to put the instrument.
        calibrationFailure_.reset();
        if (!Send(kCalibrateKey)) {
            Ended();
            return Fail(kNotRunningStatus, fatal_.value_or("spotread ended"));
        }
        const bool answered = Pump(timeouts_.calibration, [this] {
            return state_ == State::kReady || state_ == State::kCalibrationPrompt ||
                   state_ == State::kCalibrationRetry || fatal_.has_value() ||
                   calibrationFailure_.has_value();
        });
        if (fatal_) {
            return Fail(kFailedStatus, *fatal_);
        }
        if (!answered) {
            return Fail(kTimeoutStatus, "spotread did not start the calibration within " +
                                            Seconds(timeouts_.calibration));
        }
        if (calibrationFailure_) {
            return Refuse(kFailedStatus, *calibrationFailure_);
        }
        if (state_ == State::kReady) {
            return 0;  // nothing to calibrate on this instrument
        }
    }
    if (state_ == State::kCalibrationRetry) {
        // The retry shows the placing prompt again; the user has placed the instrument already.
        const int32_t status = AnswerCalibration(false);
        if (status == 0 || state_ != State::kCalibrationPrompt) {
            return status;
        }
    }
    if (state_ == State::kCalibrationPrompt) {
        return AnswerCalibration(false);
    }
    return Fail(kTimeoutStatus, "spotread is not at a prompt that takes a calibration");
}

}  // namespace vellicor
