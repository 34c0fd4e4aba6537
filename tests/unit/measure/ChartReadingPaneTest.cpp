// The reading pane's logic against a fake view, with the stand-in chartread reading on a
// thread of its own as the window's does: which prompt shows and what it offers, the strips
// read so far, a failed strip read again and a strip gone back to, a cancel at a misread that
// keeps what was read and reads nothing more.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/StubChartread.h"
#include "measure/ChartReadingPane.h"

namespace vellicor {
namespace {

using Strips = std::vector<std::string>;

class FakeView : public ChartReadingView {
  public:
    void ShowReading(const ChartReadingProgress& progress) override { shown.push_back(progress); }
    std::vector<ChartReadingProgress> shown;
};

std::vector<ChartChoice> ChoicesOf(const ChartReadingProgress& progress) {
    std::vector<ChartChoice> choices;
    for (const ChartChoiceOffer& offer : progress.choices) {
        choices.push_back(offer.choice);
    }
    return choices;
}

// The pane read on its own thread, the test as the user on this one.
class PaneReading {
  public:
    explicit PaneReading(const std::string& chart, const std::string& output)
        : pane_(Request(chart, output)), thread_([this] { pane_.Run(); }) {}
    ~PaneReading() {
        pane_.Cancel();
        thread_.join();
    }

    // Refreshes the view until `condition` holds of what it was last shown (a guard against a
    // hang only).
    bool WaitFor(const std::function<bool(const ChartReadingProgress&)>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (std::chrono::steady_clock::now() < deadline) {
            pane_.Refresh(&view_);
            if (!view_.shown.empty() && condition(view_.shown.back())) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    bool WaitForStripPrompt(const std::string& strip, const Strips& read) {
        return WaitFor([&](const ChartReadingProgress& p) {
            return p.prompt == ChartPrompt::kReadStrip && p.strip == strip && p.stripsRead == read;
        });
    }
    const ChartReadingProgress& Last() const { return view_.shown.back(); }
    ChartReadingPane& Pane() { return pane_; }

  private:
    static ChartReadingRequest Request(const std::string& chart, const std::string& output) {
        ChartReadingRequest request;
        request.chartPath = chart;
        request.outputPath = output;
        request.idleTimeout = std::chrono::minutes(2);
        return request;
    }

    FakeView view_;
    ChartReadingPane pane_;
    std::thread thread_;
};

TEST(ChartReadingPane, AWholeReadingWithAFailedStripAndAStripReadAgain) {
    fixtures::StubChartreadOnPath stub("B");
    PaneReading reading(stub.WriteChart("chart.ti2"), stub.File("proof.ti3"));
    ChartReadingPane& pane = reading.Pane();

    ASSERT_TRUE(reading.WaitForStripPrompt("A", {}));
    EXPECT_EQ(ChoicesOf(reading.Last()),
              (std::vector<ChartChoice>{ChartChoice::kRead, ChartChoice::kBack,
                                        ChartChoice::kForward, ChartChoice::kFinish}));
    EXPECT_NE(reading.Last().question.find("Ready to read strip pass A"), std::string::npos);
    // What the prompt does not offer is neither chosen nor passed on.
    EXPECT_FALSE(pane.Choose(ChartChoice::kYes));
    EXPECT_FALSE(pane.PressKey('q'));
    ASSERT_TRUE(pane.Choose(ChartChoice::kRead));
    EXPECT_FALSE(pane.Choose(ChartChoice::kRead)) << "one answer a prompt";

    ASSERT_TRUE(reading.WaitForStripPrompt("B", {"A"}));
    ASSERT_TRUE(pane.PressKey('\r'));  // Enter reads, as the blank does
    ASSERT_TRUE(reading.WaitFor(
        [](const ChartReadingProgress& p) { return p.prompt == ChartPrompt::kRetryStrip; }));
    EXPECT_EQ(reading.Last().misreads, 1);
    EXPECT_EQ(reading.Last().stripsRead, Strips{"A"});
    EXPECT_NE(reading.Last().question.find("Strip read failed due to misread"), std::string::npos);
    EXPECT_EQ(ChoicesOf(reading.Last()),
              (std::vector<ChartChoice>{ChartChoice::kReadAgain, ChartChoice::kSkipStrip}));
    ASSERT_TRUE(pane.Choose(ChartChoice::kReadAgain));

    // B again from C, then C, then done.
    ASSERT_TRUE(reading.WaitForStripPrompt("C", {"A", "B"}));
    ASSERT_TRUE(pane.PressKey('b'));
    ASSERT_TRUE(reading.WaitForStripPrompt("B", {"A", "B"}));
    ASSERT_TRUE(pane.Choose(ChartChoice::kRead));
    ASSERT_TRUE(reading.WaitForStripPrompt("C", {"A", "B"}));
    ASSERT_TRUE(pane.Choose(ChartChoice::kRead));
    ASSERT_TRUE(reading.WaitFor([](const ChartReadingProgress& p) {
        return p.prompt == ChartPrompt::kReadStrip && p.stripsRead == Strips{"A", "B", "C"};
    }));
    ASSERT_TRUE(pane.Choose(ChartChoice::kFinish));

    ASSERT_TRUE(reading.WaitFor([](const ChartReadingProgress& p) { return p.finished; }));
    const ChartReadingProgress& done = reading.Last();
    EXPECT_EQ(done.status, 0) << done.report.reason;
    EXPECT_FALSE(done.report.cancelled);
    EXPECT_TRUE(done.choices.empty());
    EXPECT_EQ(done.report.measurements.patches.size(), 9u);
    EXPECT_NE(done.words.find("Written '"), std::string::npos);
    EXPECT_EQ(stub.KeysReceived(), (std::vector<std::string>{" ", " ", " ", "b", " ", " ", "d"}));
}

// A cancel while chartread asks whether to retry a misread strip once answered the question
// with the key meant for "done", which reads the strip again; it now leaves the strip unread,
// then saves what was read.
TEST(ChartReadingPane, ACancelAtAMisreadKeepsWhatWasReadAndReadsNoMore) {
    fixtures::StubChartreadOnPath stub("B");
    PaneReading reading(stub.WriteChart("chart.ti2"), stub.File("proof.ti3"));
    ChartReadingPane& pane = reading.Pane();
    ASSERT_TRUE(reading.WaitForStripPrompt("A", {}));
    ASSERT_TRUE(pane.Choose(ChartChoice::kRead));
    ASSERT_TRUE(reading.WaitForStripPrompt("B", {"A"}));
    ASSERT_TRUE(pane.Choose(ChartChoice::kRead));
    ASSERT_TRUE(reading.WaitFor(
        [](const ChartReadingProgress& p) { return p.prompt == ChartPrompt::kRetryStrip; }));

    pane.Cancel();
    EXPECT_FALSE(pane.Choose(ChartChoice::kReadAgain));
    ASSERT_TRUE(reading.WaitFor([](const ChartReadingProgress& p) { return p.finished; }));
    const ChartReadingProgress& done = reading.Last();
    EXPECT_TRUE(done.cancelling);
    EXPECT_EQ(done.status, 0) << done.report.reason;
    EXPECT_TRUE(done.report.cancelled);
    EXPECT_EQ(done.stripsRead, Strips{"A"});
    ASSERT_EQ(done.report.measurements.patches.size(), 3u);
    EXPECT_EQ(done.report.measurements.patches[0].cmyk, (std::array<double, 4>{10, 20, 0, 5}));
    EXPECT_EQ(stub.KeysReceived(), (std::vector<std::string>{" ", " ", "q", "d", "y"}));
}

TEST(ChartReadingPane, PromptsAreKnownByChartreadsWords) {
    struct Case {
        const char* line;
        ChartPrompt prompt;
    };
    const Case cases[] = {
        {"Trigger instrument switch or any other key to start:", ChartPrompt::kReadStrip},
        {"Hit Esc or 'q' to give up, any other key to retry:", ChartPrompt::kRetryStrip},
        {"Done ? - At least one unread patch (C, C1), Are you sure [y/n]: ",
         ChartPrompt::kConfirmDone},
        {"Abort ? - Are you sure ? [y/n]:", ChartPrompt::kConfirmQuit},
        {"Place the instrument on patch A1 and trigger:", ChartPrompt::kOther},
        {"Ready to read strip pass A", ChartPrompt::kNone},
        {"Trigger instrument switch or any other key to start", ChartPrompt::kNone},
        {"", ChartPrompt::kNone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChartPromptOf(c.line), c.prompt) << c.line;
    }
    // Quitting would throw the readings away: only "no" is offered there.
    ASSERT_EQ(ChartPromptChoices(ChartPrompt::kConfirmQuit).size(), 1u);
    EXPECT_EQ(ChartPromptChoices(ChartPrompt::kConfirmQuit)[0].choice, ChartChoice::kNo);
    EXPECT_TRUE(ChartPromptChoices(ChartPrompt::kNone).empty());
}

// chartread reads NAME.ti2 beside the NAME.ti3 it writes, so another chart of that name would be
// overwritten by the one read; the chart itself, or a copy of it, is no conflict.
TEST(ChartReadingPane, AnotherChartBesideTheMeasurementsIsAConflict) {
    fixtures::StubChartreadOnPath stub;
    const std::string chart = stub.WriteChart("chart.ti2");
    stub.WriteChart("copy.ti2");
    std::ofstream(stub.File("other.ti2")) << "another chart";
    struct Case {
        const char* output;
        bool conflict;
    };
    const Case cases[] = {
        {"chart.ti3", false}, {"copy.ti3", false}, {"new.ti3", false}, {"other.ti3", true}};
    for (const Case& c : cases) {
        const std::string reason = ChartLayoutConflict(chart, stub.File(c.output));
        EXPECT_EQ(!reason.empty(), c.conflict) << c.output << ": " << reason;
        if (c.conflict) {
            EXPECT_NE(reason.find("other.ti2 exists and is another chart"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace vellicor
