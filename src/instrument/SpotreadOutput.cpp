/*
 * Turns spotread's output, which may arrive cut at any byte, into an ordered queue of events.
 * Append joins each piece to the text left over from the last one and passes complete lines to
 * Emit, which classifies them, adds them to the recent text and queues the event until TakeEvents
 * collects it. The leftover goes out without its newline only when it already reads as a prompt or
 * has grown too long. ClassifySpotreadLine keeps no state, so Append can test an unfinished line
 * again and again without side effects.
 */
#include "instrument/SpotreadOutput.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace vellicor {
namespace {

// Keeps the last lines for a message about an unexpected end.
constexpr size_t kRecentLimit = 400;

std::string_view Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    // Blank text must leave here: substr with a start of npos would throw std::out_of_range.
    if (first == std::string_view::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// A text shorter than the prefix is simply unequal, because substr clamps the length.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
    // The size test has to come first; for a shorter text the unsigned subtraction would wrap and
    // substr would throw.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// One number of the result, in the C locale whatever the process's locale says.
std::optional<double> ReadNumber(std::string_view* rest) {
    *rest = Trim(*rest);
    double value = 0.0;
    const char* begin = rest->data();
    const char* end = begin + rest->size();
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    // from_chars also accepts "inf" and "nan", so the finite test is what keeps them out of a
    // reading.
    if (error != std::errc() || !std::isfinite(value)) {
        return std::nullopt;
    }
    // Moves the caller's view past the number, so that the next call goes on from there.
    rest->remove_prefix(static_cast<size_t>(stop - begin));
    return value;
}

// "Result is XYZ: X Y Z, D50 Lab: L a b" (other colour spaces may follow the comma).
std::optional<std::array<double, 3>> ReadResult(std::string_view line) {
    constexpr std::string_view kHead = "Result is XYZ:";
    // Relies on the caller having checked that the line starts with kHead.
    std::string_view rest = line.substr(kHead.size());
    std::array<double, 3> xyz{};
    for (double& value : xyz) {
        const std::optional<double> number = ReadNumber(&rest);
        if (!number) {
            return std::nullopt;
        }
        value = *number;
    }
    rest = Trim(rest);
    // After the third number only the end or a comma may follow. "41.2 21.3 1.9, D50 Lab: ..."
    // leaves ", D50 Lab: ..." and is accepted; "41.2 21.3 1.9 7" leaves "7" and is refused as a
    // whole.
    if (!rest.empty() && rest.front() != ',') {
        return std::nullopt;
    }
    return xyz;
}

struct Sentence {
    std::string_view text;
    bool prefix;  // the line starts with it; otherwise the line ends with it
    SpotreadEventKind kind;
};

// Prompts end without a newline, so each is matched by its end.
constexpr std::array kSentences = {
    Sentence{"Hit ESC or Q to exit, instrument switch or any other key to take a reading:", false,
             SpotreadEventKind::kReadingPrompt},
    Sentence{"Hit ESC or Q to exit, any other key to take a reading:", false,
             SpotreadEventKind::kReadingPrompt},
    Sentence{"Hit Esc or Q to give up, any other key to retry:", false,
             SpotreadEventKind::kRetryPrompt},
    Sentence{"Hit any key to retry, or Esc or Q to abort:", false,
             SpotreadEventKind::kCalibrationRetry},
    Sentence{"or hit Esc or Q to abort:", false, SpotreadEventKind::kCalibrationPrompt},
    Sentence{"or hit Esc or Q to abort, or S to skip:", false,
             SpotreadEventKind::kCalibrationPrompt},
    Sentence{"any other key to use reading:", false, SpotreadEventKind::kSavedReadingsPrompt},
    Sentence{"Spot read failed because instruments needs calibration", true,
             SpotreadEventKind::kNeedsCalibration},
    Sentence{"Spot read failed", true, SpotreadEventKind::kReadFailed},
    Sentence{"Spot read needs a calibration", true, SpotreadEventKind::kNeedsCalibration},
    Sentence{"Need a calibration before continuing", true, SpotreadEventKind::kNeedsCalibration},
    Sentence{"Spot read got abort or error from calibrat", true,
             SpotreadEventKind::kCalibrationFailed},
    Sentence{"Calibration failed", true, SpotreadEventKind::kCalibrationFailed},
    Sentence{"Got fatal error", true, SpotreadEventKind::kFatal},
    Sentence{"Place the instrument on", true, SpotreadEventKind::kCalibrationStep},
    Sentence{"Click the instrument on", true, SpotreadEventKind::kCalibrationStep},
    Sentence{"Place cap on the instrument", true, SpotreadEventKind::kCalibrationStep},
    Sentence{"Set instrument sensor to calibration position", true,
             SpotreadEventKind::kCalibrationStep},
    Sentence{"Do a reflective white calibration", true, SpotreadEventKind::kCalibrationStep},
};

}  // namespace

// Trims first, since the sentence table is matched at the very start or end of the line and a
// prompt may be followed by a space. Result lines are settled before the table; the looser
// patterns in the switch are tried only when no sentence matched.
SpotreadEvent ClassifySpotreadLine(std::string_view raw) {
    const std::string_view line = Trim(raw);
    SpotreadEvent event;
    event.text = std::string(line);
    if (StartsWith(line, "Result is XYZ:")) {
        if (const auto xyz = ReadResult(line)) {
            event.kind = SpotreadEventKind::kResult;
            event.xyz = *xyz;
        } else {
            event.kind = SpotreadEventKind::kReadFailed;
            event.text = "unreadable reading: " + event.text;
        }
        return event;
    }
    // The first match wins, so a longer sentence must stand before its own beginning: "Spot read
    // failed because instruments needs calibration" would otherwise be taken for a plain "Spot
    // read failed".
    for (const Sentence& sentence : kSentences) {
        if (sentence.prefix ? StartsWith(line, sentence.text) : EndsWith(line, sentence.text)) {
            event.kind = sentence.kind;
            break;
        }
    }
    switch (event.kind) {
        case SpotreadEventKind::kReadingPrompt:
            // Two prompts share this kind; the flag is what tells them apart.
            event.instrumentSwitch = Contains(line, "instrument switch");
            break;
        case SpotreadEventKind::kCalibrationStep:
            event.dark =
                Contains(line, "light trap") || Contains(line, "dark") || Contains(line, "black");
            break;
        case SpotreadEventKind::kText:
            // The program's own error lines ("spotread: Error - No instrument at port 1") end it.
            if (Contains(line, ": Error - ")) {
                event.kind = SpotreadEventKind::kFatal;
            } else if (StartsWith(line, "Got '") && EndsWith(line, "error.")) {
                event.kind = SpotreadEventKind::kReadFailed;
            } else if (line.size() >= 2 && line.front() == '(' && line.back() == ')') {
                event.kind = SpotreadEventKind::kFailureDetail;
            }
            break;
        default:
            break;
    }
    return event;
}

void SpotreadOutput::Emit(std::string_view line) {
    // Drops blank lines, including the rest of a line whose prompt was already sent out when its
    // newline arrives later.
    if (Trim(line).empty()) {
        return;
    }
    SpotreadEvent event = ClassifySpotreadLine(line);
    recent_ += event.text;
    recent_ += '\n';
    if (recent_.size() > kRecentLimit) {
        // Cuts from the front, so the newest text survives and the oldest line may lose its
        // beginning: 390 characters plus 30 new ones make 420, and the first 20 go.
        recent_.erase(0, recent_.size() - kRecentLimit);
    }
    events_.push_back(std::move(event));
}

void SpotreadOutput::Append(std::string_view text) {
    pending_.append(text);
    size_t start = 0;
    for (size_t newline = pending_.find('\n'); newline != std::string::npos;
         newline = pending_.find('\n', start)) {
        // The view points into pending_, so the consumed lines are erased only after the loop; the
        // event holds its own copy of the text.
        Emit(std::string_view(pending_).substr(start, newline - start));
        start = newline + 1;
    }
    pending_.erase(0, start);
    // A prompt is complete once it ends in its colon; the key it waits for comes from us.
    if (!pending_.empty()) {
        const SpotreadEvent tail = ClassifySpotreadLine(pending_);
        // Only prompts may be taken from an unfinished line. "Result is XYZ: 41.2 21.3 1" would
        // already classify as a result with a last value of 1, although ".9" may still be on its
        // way.
        const bool prompt = tail.kind == SpotreadEventKind::kReadingPrompt ||
                            tail.kind == SpotreadEventKind::kRetryPrompt ||
                            tail.kind == SpotreadEventKind::kCalibrationPrompt ||
                            tail.kind == SpotreadEventKind::kCalibrationRetry ||
                            tail.kind == SpotreadEventKind::kSavedReadingsPrompt;
        if (prompt) {
            Emit(pending_);
            // Without this the prompt would be found again at the next Append and queued twice.
            pending_.clear();
        }
    }
    // A line without an end must not grow without bound.
    constexpr size_t kLineLimit = 4096;
    // Tested once per call, after the complete lines are gone. The overlong piece becomes an event
    // of its own, and what follows it is classified as a new line.
    if (pending_.size() > kLineLimit) {
        Emit(pending_);
        pending_.clear();
    }
}

std::vector<SpotreadEvent> SpotreadOutput::TakeEvents() {
    std::vector<SpotreadEvent> events;
    // The swap leaves the queue empty, so each event is handed out once; pending_ and recent_ stay
    // as they are.
    events.swap(events_);
    return events;
}

}  // namespace vellicor
