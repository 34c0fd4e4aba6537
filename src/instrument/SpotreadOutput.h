#pragma once
// What ArgyllCMS spotread says, turned into events. Its output is text meant for a person:
// complete lines, and prompts that wait for a key without ending their line. Only the
// sentences below steer the driver; anything else is kept as plain text.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace vellicor {

enum class SpotreadEventKind {
    kText,                 // a line that steers nothing
    kReadingPrompt,        // waits for a key (or the instrument's switch) to take a reading
    kResult,               // a reading: xyz on the 0..100 scale
    kReadFailed,           // a reading that failed: misread, communication, sensor position
    kFailureDetail,        // "(...)": the cause of the failure just before
    kRetryPrompt,          // after a failed reading: any key retries
    kNeedsCalibration,     // the instrument must be calibrated before it reads
    kCalibrationStep,      // what to do with the instrument for the calibration asked next
    kCalibrationPrompt,    // waits for a key once the instrument is placed for calibration
    kCalibrationFailed,    // a calibration that failed or was given up
    kCalibrationRetry,     // after a failed calibration: any key retries
    kSavedReadingsPrompt,  // readings stored in the instrument wait to be used or dropped
    kFatal,                // the program gives up (whatever its exit status says)
};

struct SpotreadEvent {
    SpotreadEventKind kind = SpotreadEventKind::kText;
    std::string text;               // the line as printed, trimmed
    std::array<double, 3> xyz{};    // kResult
    bool instrumentSwitch = false;  // kReadingPrompt: the instrument's switch takes a reading
    bool dark = false;              // kCalibrationStep: a dark (black) reference
};

// Reads the one line or prompt; kText when it is none of the sentences above. A line that
// starts as a result but whose numbers do not read is a failed reading.
SpotreadEvent ClassifySpotreadLine(std::string_view line);

// Collects the output as it arrives and hands out events: one per complete line, and one per
// prompt as soon as the prompt is complete, even though its line has not ended.
class SpotreadOutput {
  public:
    void Append(std::string_view text);
    // Events found since the last call, in order.
    std::vector<SpotreadEvent> TakeEvents();
    // The text of the last lines (for messages), at most a few hundred characters.
    const std::string& RecentText() const { return recent_; }

  private:
    void Emit(std::string_view line);

    std::string pending_;
    std::string recent_;
    std::vector<SpotreadEvent> events_;
};

}  // namespace vellicor
