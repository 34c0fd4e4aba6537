#include "measure/ChartReadingPane.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

namespace vellicor {
namespace {

// The latest words a pane keeps: many screens of a long reading.
constexpr size_t kKeptWords = size_t{64} << 10;

// chartread's words for the state it is in (its prompts and messages).
constexpr std::string_view kReadyLine = "Ready to read strip pass ";
constexpr std::string_view kStartPrompt = "any other key to start";
constexpr std::string_view kRetryPrompt = "any other key to retry";
constexpr std::string_view kMisread = "misread";
constexpr std::string_view kReadFailed = "read failed";
constexpr std::string_view kSureQuestion = "Are you sure";
constexpr std::string_view kAbortQuestion = "Abort";

struct ChoiceRow {
    ChartChoice choice;
    const char* label;
    char key;  // what chartread is given, and what picks it in the pane
};

// One row per choice: chartread reads one key at each prompt, and "any other key" starts or
// retries a reading, for which a blank is used.
constexpr ChoiceRow kChoices[] = {
    {ChartChoice::kRead, "Read Strip", ' '},
    {ChartChoice::kReadAgain, "Read Again", ' '},
    {ChartChoice::kSkipStrip, "Leave Unread", 'q'},
    {ChartChoice::kBack, "Back", 'b'},
    {ChartChoice::kForward, "Forward", 'f'},
    {ChartChoice::kFinish, "Finish", 'd'},
    {ChartChoice::kYes, "Yes", 'y'},
    {ChartChoice::kNo, "No", 'n'},
    {ChartChoice::kGoOn, "Go On", ' '},
};

const ChoiceRow& RowOf(ChartChoice choice) {
    return *std::find_if(std::begin(kChoices), std::end(kChoices),
                         [choice](const ChoiceRow& row) { return row.choice == choice; });
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// What a pane can show of chartread's output: line ends and tabs pass, other control
// characters (a carriage return's overwriting, an escape sequence) are dropped.
void AppendShown(std::string* to, std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n' || c == '\t' || (byte >= 0x20 && byte != 0x7f)) {
            to->push_back(c);
        }
    }
}

void KeepLatest(std::string* text, size_t limit) {
    if (text->size() > limit) {
        text->erase(0, text->size() - limit / 2);
    }
}

}  // namespace

std::string ChartLayoutConflict(const std::string& chart, const std::string& output) {
    if (!output.ends_with(".ti3")) {
        return {};
    }
    const std::string layout = output.substr(0, output.size() - 4) + ".ti2";
    std::error_code ec;
    if (!std::filesystem::exists(layout, ec) || std::filesystem::equivalent(chart, layout, ec)) {
        return {};
    }
    std::ifstream first(chart, std::ios::binary);
    std::ifstream second(layout, std::ios::binary);
    if (first && second &&
        std::equal(std::istreambuf_iterator<char>(first), std::istreambuf_iterator<char>(),
                   std::istreambuf_iterator<char>(second), std::istreambuf_iterator<char>())) {
        return {};
    }
    return layout + " exists and is another chart; save the measurements under another name";
}

std::vector<ChartChoiceOffer> ChartPromptChoices(ChartPrompt prompt) {
    std::vector<ChartChoice> choices;
    switch (prompt) {
        case ChartPrompt::kNone:
            break;
        case ChartPrompt::kReadStrip:
            choices = {ChartChoice::kRead, ChartChoice::kBack, ChartChoice::kForward,
                       ChartChoice::kFinish};
            break;
        case ChartPrompt::kRetryStrip:
            choices = {ChartChoice::kReadAgain, ChartChoice::kSkipStrip};
            break;
        case ChartPrompt::kConfirmDone:
            choices = {ChartChoice::kYes, ChartChoice::kNo};
            break;
        case ChartPrompt::kConfirmQuit:
            // Quitting throws the readings away; Cancel is the way out that keeps them.
            choices = {ChartChoice::kNo};
            break;
        case ChartPrompt::kOther:
            choices = {ChartChoice::kGoOn};
            break;
    }
    std::vector<ChartChoiceOffer> offers;
    for (const ChartChoice choice : choices) {
        const ChoiceRow& row = RowOf(choice);
        offers.push_back({choice, row.label, row.key});
    }
    return offers;
}

ChartPrompt ChartPromptOf(std::string_view lastLine) {
    const size_t end = lastLine.find_last_not_of(' ');
    if (end == std::string_view::npos || lastLine[end] != ':') {
        return ChartPrompt::kNone;
    }
    if (Contains(lastLine, kStartPrompt)) {
        return ChartPrompt::kReadStrip;
    }
    if (Contains(lastLine, kRetryPrompt)) {
        return ChartPrompt::kRetryStrip;
    }
    if (Contains(lastLine, kSureQuestion)) {
        return Contains(lastLine, kAbortQuestion) ? ChartPrompt::kConfirmQuit
                                                  : ChartPrompt::kConfirmDone;
    }
    return ChartPrompt::kOther;
}

ChartReadingPane::ChartReadingPane(ChartReadingRequest request) : request_(std::move(request)) {}

int32_t ChartReadingPane::Run() {
    ChartReadingRequest request = request_;
    request.onOutput = [this](std::string_view text) { Heard(text); };
    request.pollKeys = [this] { return KeysToSend(); };
    ChartReadingReport report;
    const int32_t status = ReadChart(request, &report);
    std::lock_guard lock(mutex_);
    progress_.finished = true;
    progress_.status = status;
    progress_.report = std::move(report);
    progress_.prompt = ChartPrompt::kNone;
    progress_.choices.clear();
    ++progress_.revision;
    return status;
}

bool ChartReadingPane::Choose(ChartChoice choice) {
    std::lock_guard lock(mutex_);
    const auto offered =
        std::find_if(progress_.choices.begin(), progress_.choices.end(),
                     [choice](const ChartChoiceOffer& offer) { return offer.choice == choice; });
    if (progress_.finished || cancelled_ || offered == progress_.choices.end()) {
        return false;
    }
    keys_.push_back(offered->key);
    if (choice == ChartChoice::kRead || choice == ChartChoice::kReadAgain) {
        readingNow_ = progress_.strip;
    } else if (choice == ChartChoice::kSkipStrip) {
        readingNow_.clear();
    }
    // One answer a prompt: the choices return with chartread's next one.
    progress_.prompt = ChartPrompt::kNone;
    progress_.choices.clear();
    ++progress_.revision;
    return true;
}

bool ChartReadingPane::PressKey(char key) {
    if (key == '\r' || key == '\n') {
        key = ' ';
    }
    ChartChoice choice{};
    {
        std::lock_guard lock(mutex_);
        const auto offered =
            std::find_if(progress_.choices.begin(), progress_.choices.end(),
                         [key](const ChartChoiceOffer& offer) { return offer.key == key; });
        if (offered == progress_.choices.end()) {
            return false;
        }
        choice = offered->choice;
    }
    return Choose(choice);
}

void ChartReadingPane::Cancel() {
    std::lock_guard lock(mutex_);
    if (cancelled_ || progress_.finished) {
        return;
    }
    cancelled_ = true;
    progress_.cancelling = true;
    progress_.prompt = ChartPrompt::kNone;
    progress_.choices.clear();
    ++progress_.revision;
}

bool ChartReadingPane::Refresh(ChartReadingView* view) {
    ChartReadingProgress progress = Progress();
    if (progress.revision != shown_) {
        shown_ = progress.revision;
        view->ShowReading(progress);
    }
    return progress.finished;
}

ChartReadingProgress ChartReadingPane::Progress() const {
    std::lock_guard lock(mutex_);
    return progress_;
}

void ChartReadingPane::Heard(std::string_view text) {
    std::lock_guard lock(mutex_);
    std::string shown;
    AppendShown(&shown, text);
    if (shown.empty()) {
        return;
    }
    progress_.words += shown;
    KeepLatest(&progress_.words, kKeptWords);
    progress_.question += shown;
    KeepLatest(&progress_.question, kKeptWords);
    partial_ += shown;
    for (size_t end = partial_.find('\n'); end != std::string::npos; end = partial_.find('\n')) {
        HeardLine(std::string_view(partial_).substr(0, end));
        partial_.erase(0, end + 1);
    }
    KeepLatest(&partial_, kKeptWords);
    const ChartPrompt prompt = ChartPromptOf(partial_);
    if (prompt != ChartPrompt::kNone && !cancelled_) {
        progress_.prompt = prompt;
        progress_.choices = ChartPromptChoices(prompt);
    }
    ++progress_.revision;
}

void ChartReadingPane::HeardLine(std::string_view line) {
    if (line.starts_with(kReadyLine)) {
        // Moving on to a strip after a read that did not fail: that strip was read.
        MarkRead();
        std::string_view strip = line.substr(kReadyLine.size());
        strip = strip.substr(0, strip.find_last_not_of(" \r") + 1);
        progress_.strip = std::string(strip);
    } else if (Contains(line, kMisread) || Contains(line, kReadFailed)) {
        ++progress_.misreads;
        readingNow_.clear();
    }
}

void ChartReadingPane::MarkRead() {
    if (readingNow_.empty()) {
        return;
    }
    std::vector<std::string>& read = progress_.stripsRead;
    if (std::find(read.begin(), read.end(), readingNow_) == read.end()) {
        read.push_back(readingNow_);
    }
    readingNow_.clear();
}

std::optional<std::string> ChartReadingPane::KeysToSend() {
    std::lock_guard lock(mutex_);
    if (cancelled_) {
        return std::nullopt;
    }
    std::string keys = std::exchange(keys_, {});
    if (!keys.empty()) {
        progress_.question.clear();
        ++progress_.revision;
    }
    return keys;
}

}  // namespace vellicor
