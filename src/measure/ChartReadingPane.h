#pragma once
// The window's reading of a chart, without a window: ReadChart runs on a thread of the view's
// choosing while the view, on its own thread, shows what chartread says and the choices its
// prompt offers (read the strip, read a strip again, finish), passes the one the user picks,
// and can cancel at any time. A cancel ends the reading with what was read, as ReadChart does.
// Which question chartread asks is taken from its own words; a prompt not known here is shown
// as it stands with a plain "go on".

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "measure/ChartReading.h"

namespace vellicor {

enum class ChartPrompt {
    kNone,         // chartread is at work, or our answer is on its way
    kReadStrip,    // ready to read a strip: read it, move between strips, or finish
    kRetryStrip,   // the strip was misread: read it again, or leave it for later
    kConfirmDone,  // finishing with patches unread: sure?
    kConfirmQuit,  // quitting without saving: sure?
    kOther,        // a question not known here (patch by patch, say)
};

enum class ChartChoice {
    kRead,       // read the strip shown
    kReadAgain,  // the misread strip, again
    kSkipStrip,  // leave the misread strip unread for now
    kBack,       // to the strip before, to read it again
    kForward,    // to the strip after
    kFinish,     // save what was read and end
    kYes,
    kNo,
    kGoOn,  // any key, for a prompt not known here
};

struct ChartChoiceOffer {
    ChartChoice choice;
    std::string label;  // the button's text
    char key;           // the key that picks it in the pane (' ' also stands for Enter)
};

struct ChartReadingProgress {
    std::string words;     // what chartread said so far (the latest part of a long reading)
    std::string question;  // what it said since our last answer: the prompt showing
    ChartPrompt prompt = ChartPrompt::kNone;
    std::vector<ChartChoiceOffer> choices;  // empty while nothing can be answered
    std::string strip;                      // the strip chartread is at, when it said
    std::vector<std::string> stripsRead;    // in the order they were read
    int32_t misreads = 0;
    bool cancelling = false;  // the user cancelled; what was read is being saved
    bool finished = false;
    int32_t status = 0;         // ReadChart's, once finished
    ChartReadingReport report;  // once finished
    uint64_t revision = 0;      // changes whenever anything above does
};

class ChartReadingView {
  public:
    virtual ~ChartReadingView() = default;
    virtual void ShowReading(const ChartReadingProgress& progress) = 0;
};

// Why reading `chart` into `output` (NAME.ti3) would replace a file of the user's: chartread
// reads its layout as NAME.ti2 beside NAME.ti3, and a different chart of that name would be
// overwritten by this one. Empty when NAME.ti2 is the chart, holds the same, or is not there.
std::string ChartLayoutConflict(const std::string& chart, const std::string& output);

// The choices a prompt offers.
std::vector<ChartChoiceOffer> ChartPromptChoices(ChartPrompt prompt);
// Which prompt the last line of chartread's output is, or kNone when it asks nothing.
ChartPrompt ChartPromptOf(std::string_view lastLine);

class ChartReadingPane {
  public:
    // `request`'s own onOutput and pollKeys are replaced by the pane's.
    explicit ChartReadingPane(ChartReadingRequest request);
    ChartReadingPane(const ChartReadingPane&) = delete;
    ChartReadingPane& operator=(const ChartReadingPane&) = delete;

    // Reads the chart; returns when chartread ended. For a thread other than the view's.
    int32_t Run();

    // From the view's thread. False when the prompt showing does not offer it.
    bool Choose(ChartChoice choice);
    // A key the user pressed in the pane: the choice it stands for, if one is offered.
    bool PressKey(char key);
    void Cancel();

    // Shows the progress when it changed since the view last saw it; true once finished.
    bool Refresh(ChartReadingView* view);
    ChartReadingProgress Progress() const;

  private:
    void Heard(std::string_view text);
    void HeardLine(std::string_view line);
    std::optional<std::string> KeysToSend();
    void MarkRead();

    ChartReadingRequest request_;
    mutable std::mutex mutex_;
    ChartReadingProgress progress_;
    std::string partial_;     // output after the last line end
    std::string keys_;        // chosen, not yet passed to chartread
    std::string readingNow_;  // the strip a read key was given for, until chartread moves on
    bool cancelled_ = false;
    uint64_t shown_ = 0;  // the revision the view last saw
};

}  // namespace vellicor
