// Reading a chart through chartread's stand-in, which prompts in the real program's words:
// a whole reading with a failed strip and a strip read again on request, a cancel that keeps
// what was read, failures in chartread's words, a silent chartread stopped; and a chart made
// by the installed targen and printtarg read into a chart correction's patches.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ArgyllSupport.h"
#include "CgatsTestSupport.h"
#include "MeasureTestSupport.h"
#include "engine/ChartAdjustAim.h"
#include "fixtures/StubChartread.h"
#include "instrument/ChildProcess.h"
#include "measure/ChartImport.h"
#include "measure/ChartReading.h"
#include "measure/ChartTarget.h"
#include "work/AdjustWork.h"

namespace vellicor {
namespace {

class Environment {
  public:
    void Set(const std::string& name, const std::string& value) {
        if (saved_.count(name) == 0) {
            const char* old = ::getenv(name.c_str());
            saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        }
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    ~Environment() {
        for (const auto& [name, value] : saved_) {
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        }
    }

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// Answers each prompt (output ending in ':' or ': ') with the next scripted key; an empty
// optional cancels.
class ScriptedKeys {
  public:
    explicit ScriptedKeys(std::vector<std::optional<std::string>> keys)
        : keys_(keys.begin(), keys.end()) {}

    void Heard(std::string_view text) {
        output_ += text;
        fresh_ = true;
    }

    std::optional<std::string> Poll() {
        const size_t end = output_.find_last_not_of(' ');
        if (!fresh_ || keys_.empty() || end == std::string::npos || output_[end] != ':') {
            return std::string();
        }
        fresh_ = false;
        std::optional<std::string> key = keys_.front();
        keys_.pop_front();
        return key;
    }

    const std::string& Output() const { return output_; }
    size_t Left() const { return keys_.size(); }

  private:
    std::deque<std::optional<std::string>> keys_;
    std::string output_;
    bool fresh_ = false;
};

class ChartReadingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* path = ::getenv("PATH");
        environment_.Set("PATH", std::string(VELLICOR_STUB_ARGYLL_DIR) + ":" +
                                     (path != nullptr ? path : "/usr/bin:/bin"));
        environment_.Set("STUB_ARGYLL_LOG", folder_.File("stub.log"));
        environment_.Set("STUB_CHARTREAD_SCENARIO", "ok");
        environment_.Set("STUB_CHARTREAD_FAIL", "");
        chart_ = folder_.Write("chart.ti2", fixtures::StubChartreadOnPath::StripChart());
    }

    ChartReadingReport Read(ScriptedKeys* keys, int32_t expected,
                            std::chrono::milliseconds idle = std::chrono::seconds(60)) {
        ChartReadingRequest request;
        request.chartPath = chart_;
        request.outputPath = folder_.File("proof.ti3");
        request.idleTimeout = idle;
        request.onOutput = [keys](std::string_view text) { keys->Heard(text); };
        request.pollKeys = [keys] { return keys->Poll(); };
        ChartReadingReport report;
        EXPECT_EQ(ReadChart(request, &report), expected) << report.reason << "\n" << keys->Output();
        return report;
    }

    std::vector<std::string> KeysReceived() const {
        std::istringstream log(ReadText(folder_.File("stub.log")));
        std::vector<std::string> keys;
        for (std::string line; std::getline(log, line);) {
            if (line.starts_with("key: ")) {
                keys.push_back(line.substr(5));
            }
        }
        return keys;
    }

    TestFolder folder_;
    Environment environment_;
    std::string chart_;
};

TEST_F(ChartReadingTest, AWholeReadingWithAFailedStripAndAStripReadAgain) {
    environment_.Set("STUB_CHARTREAD_FAIL", "B");
    // A; B fails, retried; at C the user goes back to read B again; then B, C, done.
    ScriptedKeys keys({" ", " ", " ", "b", " ", " ", "d"});
    const ChartReadingReport report = Read(&keys, 0);
    EXPECT_FALSE(report.cancelled);
    EXPECT_EQ(keys.Left(), 0u);
    EXPECT_NE(keys.Output().find("Ready to read strip pass A"), std::string::npos);
    EXPECT_NE(keys.Output().find("Strip read failed due to misread"), std::string::npos);
    EXPECT_EQ(KeysReceived(), (std::vector<std::string>{" ", " ", " ", "b", " ", " ", "d"}));
    ASSERT_EQ(report.measurements.patches.size(), 9u);
    EXPECT_EQ(report.measurements.patches[4].cmyk, (std::array<double, 4>{50, 40, 0, 25}));
    // chartread found its layout beside the measurements.
    EXPECT_TRUE(std::filesystem::exists(folder_.File("proof.ti2")));
}

TEST_F(ChartReadingTest, ACancelKeepsWhatWasRead) {
    ScriptedKeys keys({" ", std::nullopt});
    const ChartReadingReport report = Read(&keys, 0);
    EXPECT_TRUE(report.cancelled);
    // Told it was done, chartread asked to be sure of the unread strips and was told yes.
    EXPECT_NE(keys.Output().find("Are you sure [y/n]"), std::string::npos);
    EXPECT_EQ(KeysReceived(), (std::vector<std::string>{" ", "d", "y"}));
    ASSERT_EQ(report.measurements.patches.size(), 3u);
    EXPECT_EQ(report.measurements.patches[0].cmyk, (std::array<double, 4>{10, 20, 0, 5}));
}

// Keys typed ahead of chartread's prompts, then the end of input: once went to chartread all
// at once, and the answer to the end ("d") was written at once too, so it answered the
// "Are you sure" the typed "d" brought up, and the strip left unread was read. Each key now
// waits for a prompt of its own, and the end is answered at the prompt it meets.
TEST_F(ChartReadingTest, KeysTypedAheadMeetTheirOwnPrompts) {
    int polls = 0;
    ChartReadingRequest request;
    request.chartPath = chart_;
    request.outputPath = folder_.File("proof.ti3");
    request.pollKeys = [&polls]() -> std::optional<std::string> {
        return polls++ == 0 ? std::optional<std::string>(" d") : std::nullopt;
    };
    ChartReadingReport report;
    ASSERT_EQ(ReadChart(request, &report), 0) << report.reason;
    EXPECT_TRUE(report.cancelled);
    EXPECT_EQ(KeysReceived(), (std::vector<std::string>{" ", "d", "y"}));
    EXPECT_EQ(report.measurements.patches.size(), 3u);
}

TEST_F(ChartReadingTest, FailuresAreToldInChartreadsWordsAndASilentOneIsStopped) {
    environment_.Set("STUB_CHARTREAD_SCENARIO", "noinstrument");
    ScriptedKeys none({});
    ChartReadingReport report = Read(&none, kChartReadingFailed);
    EXPECT_NE(report.reason.find("chartread failed (exit status 1): Unknown, inappropriate or "
                                 "no instrument detected"),
              std::string::npos)
        << report.reason;

    environment_.Set("STUB_CHARTREAD_SCENARIO", "hang");
    ScriptedKeys silent({});
    report = Read(&silent, kChartReadingFailed, std::chrono::seconds(1));
    EXPECT_NE(report.reason.find("chartread said nothing and was given no key for 1 s"),
              std::string::npos)
        << report.reason;

    // Given up with q: nothing written, and said so.
    environment_.Set("STUB_CHARTREAD_SCENARIO", "ok");
    ScriptedKeys quit({"q", "y"});
    report = Read(&quit, kChartReadingFailed);
    EXPECT_NE(report.reason.find("chartread failed (exit status 1): Abort ? - Are you sure"),
              std::string::npos)
        << report.reason;
    EXPECT_FALSE(std::filesystem::exists(folder_.File("proof.ti3")));
}

TEST_F(ChartReadingTest, ExistingMeasurementsAreKept) {
    folder_.Write("proof.ti3", "the user's");
    ScriptedKeys keys({});
    const ChartReadingReport report = Read(&keys, kChartReadingFailed);
    EXPECT_NE(report.reason.find("proof.ti3 exists"), std::string::npos) << report.reason;
    EXPECT_EQ(ReadText(folder_.File("proof.ti3")), "the user's");
}

// The road: a chart made by the installed targen and printtarg, read strip by strip through
// the stand-in, becomes the printer side of a chart correction against the profile's own
// colours for the same patches.
TEST_F(ChartReadingTest, AChartMadeByChartTargetReadsIntoAChartCorrection) {
    SKIP_WITHOUT_ARGYLL();
    const char* path = ::getenv("PATH");
    const std::string withStubs = path != nullptr ? path : "";
    // The real targen and printtarg make the chart.
    environment_.Set("PATH", withStubs.substr(withStubs.find(':') + 1));
    if (FindExecutable("targen").empty() || FindExecutable("printtarg").empty()) {
        GTEST_SKIP() << "ArgyllCMS's targen and printtarg are not installed";
    }
    ChartTargetRequest make;
    make.kind = ChartKind::kGenerated;
    make.patches = 40;
    make.profile = kIsoCoatedProfile;
    make.instrument = "i1pro";
    make.outputBase = folder_.File("made");
    ChartTargetReport made;
    ASSERT_EQ(MakeChartTarget(make, &made), 0) << made.reason;
    // The target: the profile's own colours for the chart's patches as laid out (printtarg
    // keeps the values a page can carry).
    std::string layout = ReadText(made.ti2Path);
    layout.replace(0, layout.find('\n'), "CTI1");
    folder_.Write("target.ti1", layout);
    int status = 0;
    const std::string said = RunCommand("cd '" + folder_.File("") + "' && fakeread -l '" +
                                            std::string(kIsoCoatedProfile) + "' target 2>&1",
                                        &status);
    ASSERT_EQ(status, 0) << said;
    const std::string target = folder_.File("target.ti3");
    environment_.Set("PATH", withStubs);

    // Every strip read with one key each, then done.
    chart_ = made.ti2Path;
    std::vector<std::optional<std::string>> script(40, std::string(" "));
    script.push_back("d");
    ScriptedKeys keys(script);
    ChartReadingRequest request;
    request.chartPath = chart_;
    request.outputPath = folder_.File("printed.ti3");
    request.onOutput = [&keys](std::string_view text) { keys.Heard(text); };
    request.pollKeys = [&keys] { return keys.Poll(); };
    ChartReadingReport read;
    ASSERT_EQ(ReadChart(request, &read), 0) << read.reason << "\n" << keys.Output();
    EXPECT_GE(read.measurements.patches.size(), 40u);

    auto work = std::make_unique<AdjustWork>();
    InitAdjustWork(work.get());
    MeasurementImport import;
    import.targetPath = target;
    import.printerPath = request.outputPath;
    ChartImportReport imported;
    ASSERT_EQ(ImportChartPatches(work.get(), import, kChartAimAbsolute, &imported), 0)
        << imported.import.reason;
    // Every patch pairs; the chart's repeated whites are averaged into one pair.
    std::set<std::array<double, 4>> distinct;
    for (const CgatsPatch& patch : ReadCgatsOk(target).patches) {
        distinct.insert(patch.cmyk);
    }
    EXPECT_EQ(imported.import.pairs, static_cast<int32_t>(distinct.size()));
    EXPECT_GT(imported.import.pairs, 30);
    EXPECT_EQ(work->chartPatches.size(), static_cast<size_t>(imported.import.pairs));
}

}  // namespace
}  // namespace vellicor
