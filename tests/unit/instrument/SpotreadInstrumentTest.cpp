#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/StubSpotread.h"
#include "instrument/CalibrationSequence.h"
#include "instrument/InstrumentControl.h"
#include "instrument/InstrumentDriver.h"
#include "instrument/SpotreadInstrument.h"
#include "instrument/TorvexLib.h"
#include "work/AdjustWork.h"

namespace vellicor {
namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

using fixtures::kStubGuard;
using fixtures::StubTimeouts;

class SpotreadInstrumentTest : public ::testing::Test {
  protected:
    // Makes the driver the active one, as VELLICOR_INSTRUMENT=spotread does.
    SpotreadInstrument* Use(SpotreadTimeouts timeouts = StubTimeouts()) {
        auto driver = std::make_unique<SpotreadInstrument>(std::string(), timeouts);
        SpotreadInstrument* raw = driver.get();
        SetActiveInstrumentDriver(std::move(driver));
        instrumentHasButton = 0;
        return raw;
    }
    void TearDown() override {
        SetInstrumentWaitHook({});
        SetActiveInstrumentDriver(nullptr);
    }

    // The stub's process id, as it logged it.
    static pid_t StubPid(const fixtures::StubSpotread& stub) {
        std::smatch match;
        const std::string log = stub.LogText();
        return std::regex_search(log, match, std::regex("pid: ([0-9]+)")) ? std::stoi(match[1])
                                                                          : -1;
    }
    // No process of the stub's group is left, its own children included.
    // Killed processes may stay a moment as zombies until the system reaps them.
    static bool GroupGone(pid_t pid) {
        const auto deadline = Clock::now() + kStubGuard;
        while (pid > 0 && Clock::now() < deadline) {
            if (::kill(-pid, 0) != 0 && errno == ESRCH) {
                return true;
            }
            std::this_thread::sleep_for(milliseconds(20));
        }
        return false;
    }

    static MeasurementRecord MeasureOk() {
        MeasurementRecord record;
        EXPECT_EQ(InstrumentMeasure(&record), 1) << InstrumentLastFailure().reason;
        return record;
    }
};

TEST_F(SpotreadInstrumentTest, ReadsOnRequestAndOnTheSwitchAndQuitsOnClose) {
    const fixtures::StubSpotread stub("ready", "41.2345 42.5 30.125;10 20 30");
    Use();
    ASSERT_EQ(InstrumentOpenForMeasuring(), 1) << InstrumentLastFailure().reason;
    EXPECT_EQ(instrumentHasButton, 1);
    const pid_t pid = StubPid(stub);

    // Asked for: the record's white is Y = 1, the program's Y = 100.
    const MeasurementRecord asked = MeasureOk();
    EXPECT_FLOAT_EQ(RecordFloat(asked, kRecordWordX), 0.412345f);
    EXPECT_FLOAT_EQ(RecordFloat(asked, kRecordWordY), 0.425f);
    EXPECT_FLOAT_EQ(RecordFloat(asked, kRecordWordZ), 0.30125f);

    // The switch: a reading arrives unasked, and the poll reports it as the press.
    EXPECT_EQ(InstrumentButtonPressed(0), 0);
    stub.PressSwitch();
    ASSERT_TRUE(stub.PressTaken());
    const auto deadline = Clock::now() + kStubGuard;
    while (InstrumentButtonPressed(0) == 0 && Clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(20));
    }
    const MeasurementRecord pressed = MeasureOk();
    EXPECT_FLOAT_EQ(RecordFloat(pressed, kRecordWordY), 0.2f);
    EXPECT_EQ(InstrumentButtonPressed(0), 0) << "one press, one reading";

    EXPECT_EQ(InstrumentClose(), 1);
    const std::string log = stub.LogText();
    EXPECT_NE(log.find("args: -c 1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("ARGYLL_NOT_INTERACTIVE=1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("key: 'q'"), std::string::npos) << log;
    EXPECT_TRUE(GroupGone(pid));
}

// 5000 results at once were taken as 5000 presses of the switch: a burst is one press.
TEST_F(SpotreadInstrumentTest, ABurstOfResultsIsOnePressOfTheSwitch) {
    const fixtures::StubSpotread stub("burst", "10 20 30");
    Use();
    ASSERT_EQ(InstrumentOpenForMeasuring(), 1) << InstrumentLastFailure().reason;
    stub.PressSwitch();
    ASSERT_TRUE(stub.PressTaken());
    const auto deadline = Clock::now() + kStubGuard;  // a guard against a hang
    // Polled as the window polls, so that the burst is read while it comes.
    int pressed = 0;
    while ((pressed == 0 || stub.LogText().find("burst done") == std::string::npos) &&
           Clock::now() < deadline) {
        pressed = InstrumentButtonPressed(0);
        std::this_thread::sleep_for(milliseconds(20));
    }
    ASSERT_EQ(pressed, 1);
    EXPECT_FLOAT_EQ(RecordFloat(MeasureOk(), kRecordWordY), 0.2f);
    // A reading asked for after the burst comes after all of it: by then every result of the
    // burst has been seen, and none is left as a press.
    const size_t keys = stub.LogText().size();
    EXPECT_FLOAT_EQ(RecordFloat(MeasureOk(), kRecordWordY), 0.2f);
    EXPECT_NE(stub.LogText().find("key: ''", keys), std::string::npos)
        << "the second reading was asked for, not a press of the burst";
    EXPECT_EQ(InstrumentButtonPressed(0), 0);
    EXPECT_EQ(InstrumentClose(), 1);
}

// Endless output once made every deadline wait for ever (and the output kept grow without a
// bound): each one holds while output keeps arriving.
TEST_F(SpotreadInstrumentTest, EndlessOutputStillMeetsTheDeadlines) {
    {
        const fixtures::StubSpotread stub("flood-start");
        SpotreadTimeouts timeouts = StubTimeouts();
        timeouts.start = milliseconds(600);
        Use(timeouts);
        const auto start = Clock::now();
        EXPECT_EQ(InstrumentOpenForMeasuring(), 0);
        // A wait that ignores its deadline under the flood never ends: the guard's half tells.
        EXPECT_LT(Clock::now() - start, kStubGuard / 2);
        EXPECT_NE(InstrumentLastFailure().reason.find("did not find the instrument within 0.6 s"),
                  std::string::npos)
            << InstrumentLastFailure().reason;
        EXPECT_EQ(InstrumentLastFailure().status, SpotreadInstrument::kTimeoutStatus);
        EXPECT_TRUE(GroupGone(StubPid(stub)));
    }
    {
        const fixtures::StubSpotread stub("flood-reading");
        SpotreadTimeouts timeouts = StubTimeouts();
        timeouts.reading = milliseconds(500);
        Use(timeouts);
        ASSERT_EQ(InstrumentOpenForMeasuring(), 1) << InstrumentLastFailure().reason;
        MeasurementRecord record;
        const auto start = Clock::now();
        EXPECT_EQ(InstrumentMeasure(&record), 0);
        EXPECT_LT(Clock::now() - start, kStubGuard / 2);
        EXPECT_NE(InstrumentLastFailure().reason.find("no reading within 0.5 s"), std::string::npos)
            << InstrumentLastFailure().reason;
        EXPECT_EQ(InstrumentLastFailure().status, SpotreadInstrument::kTimeoutStatus);
        EXPECT_TRUE(GroupGone(StubPid(stub)));
        EXPECT_EQ(InstrumentClose(), 1);
    }
}

// A process spotread started in a session of its own held the output: the run waited for the
// reading's deadline, and the process outlived it. spotread's end is seen at once, and what
// it left behind is ended.
TEST_F(SpotreadInstrumentTest, AProcessThatLeftTheGroupIsEndedWithSpotread) {
    const fixtures::StubSpotread stub("escape-reading");
    SpotreadTimeouts timeouts = StubTimeouts();
    timeouts.reading = 2 * kStubGuard;  // far longer than the test may take
    Use(timeouts);
    ASSERT_EQ(InstrumentOpenForMeasuring(), 1) << InstrumentLastFailure().reason;
    MeasurementRecord record;
    EXPECT_EQ(InstrumentMeasure(&record), 0);
    EXPECT_NE(InstrumentLastFailure().reason.find("spotread ended"), std::string::npos)
        << InstrumentLastFailure().reason;
    std::smatch match;
    const std::string log = stub.LogText();
    ASSERT_TRUE(std::regex_search(log, match, std::regex("escaped: ([0-9]+)"))) << log;
    const pid_t escaped = std::stoi(match[1]);
    EXPECT_TRUE(GroupGone(escaped)) << "the process in its own session is still there";
    EXPECT_EQ(InstrumentClose(), 1);
}

struct FailedReading {
    const char* scenario;
    const char* problem;
    friend void PrintTo(const FailedReading& c, std::ostream* os) { *os << c.scenario; }
};

class SpotreadFailedReadingTest : public SpotreadInstrumentTest,
                                  public ::testing::WithParamInterface<FailedReading> {};

TEST_P(SpotreadFailedReadingTest, FailsWithTheProgramsWordsAndTheNextReadingWorks) {
    const fixtures::StubSpotread stub(GetParam().scenario, "50 50 50");
    Use();
    ASSERT_EQ(InstrumentOpenForMeasuring(), 1) << InstrumentLastFailure().reason;
    MeasurementRecord record;
    EXPECT_EQ(InstrumentMeasure(&record), 0);
    EXPECT_EQ(InstrumentLastFailure().reason, GetParam().problem);
    EXPECT_EQ(InstrumentLastFailure().status, SpotreadInstrument::kFailedStatus);
    // The retry prompt is answered on the way; no reading is taken unasked.
    EXPECT_EQ(InstrumentButtonPressed(0), 0);
    EXPECT_FLOAT_EQ(RecordFloat(MeasureOk(), kRecordWordY), 0.5f);
}

INSTANTIATE_TEST_SUITE_P(
    Causes, SpotreadFailedReadingTest,
    ::testing::Values(
        FailedReading{"misread", "Spot read failed due to misread (Measurement misread)"},
        FailedReading{"comm", "Spot read failed due to communication problem."},
        FailedReading{"position",
                      "Spot read failed due to the sensor being in the wrong position (Sensor "
                      "should be in measuring position)"}),
    [](const auto& info) { return std::string(info.param.scenario); });

TEST_F(SpotreadInstrumentTest, AReadingRightAfterAFailureLeavesTheRetryPromptFirst) {
    const fixtures::StubSpotread stub("misread", "50 50 50");
    Use();
    ASSERT_EQ(InstrumentOpenForMeasuring(), 1) << InstrumentLastFailure().reason;
    MeasurementRecord record;
    EXPECT_EQ(InstrumentMeasure(&record), 0);
    EXPECT_FLOAT_EQ(RecordFloat(MeasureOk(), kRecordWordX), 0.5f);
    // The reading, the answer to the retry prompt, the reading again.
    const std::string log = stub.LogText();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\''), 6) << log;
}

TEST_F(SpotreadInstrumentTest, AFatalErrorFailsEvenThoughTheProgramExitsWithZero) {
    const fixtures::StubSpotread stub("fatal");
    Use();
    ASSERT_EQ(InstrumentOpenForMeasuring(), 1) << InstrumentLastFailure().reason;
    MeasurementRecord record;
    EXPECT_EQ(InstrumentMeasure(&record), 0);
    EXPECT_EQ(InstrumentLastFailure().reason,
              "Got fatal error 'Communications failure' (Communication protocol breakdown)");
    EXPECT_EQ(InstrumentLastFailure().status, SpotreadInstrument::kFailedStatus);
    // Later calls fail at once with the same cause: they ask the program nothing more, so
    // they do not sit out the reading timeout (the guard's length here) either.
    const std::string logBefore = stub.LogText();
    const auto start = Clock::now();
    EXPECT_EQ(InstrumentMeasure(&record), 0);
    EXPECT_EQ(InstrumentButtonPressed(0), 0);
    EXPECT_LT(Clock::now() - start, kStubGuard / 2);
    EXPECT_EQ(stub.LogText(), logBefore);
    EXPECT_NE(InstrumentLastFailure().reason.find("Got fatal error"), std::string::npos);
    EXPECT_EQ(InstrumentLastFailure().status, SpotreadInstrument::kNotRunningStatus);
}

TEST_F(SpotreadInstrumentTest, AnEarlyExitIsAFailedReadingWithItsStatus) {
    const fixtures::StubSpotread stub("exit-reading");
    Use();
    ASSERT_EQ(InstrumentOpenForMeasuring(), 1) << InstrumentLastFailure().reason;
    MeasurementRecord record;
    EXPECT_EQ(InstrumentMeasure(&record), 0);
    EXPECT_NE(InstrumentLastFailure().reason.find("spotread ended with exit status 0"),
              std::string::npos)
        << InstrumentLastFailure().reason;
}

struct OpenFailure {
    const char* scenario;
    const char* program;  // VELLICOR_SPOTREAD, or nullptr for PATH
    const char* problem;
    friend void PrintTo(const OpenFailure& c, std::ostream* os) { *os << c.scenario; }
};

class SpotreadOpenFailureTest : public SpotreadInstrumentTest,
                                public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(SpotreadOpenFailureTest, OpeningFailsWithTheCause) {
    const fixtures::StubSpotread stub(GetParam().scenario);
    if (GetParam().program != nullptr) {
        ::setenv(kSpotreadProgramVariable, GetParam().program, 1);
    }
    Use();
    EXPECT_EQ(InstrumentOpenForMeasuring(), 0);
    EXPECT_NE(InstrumentLastFailure().reason.find(GetParam().problem), std::string::npos)
        << InstrumentLastFailure().reason;
}

INSTANTIATE_TEST_SUITE_P(Causes, SpotreadOpenFailureTest,
                         ::testing::Values(OpenFailure{"noinstrument", nullptr,
                                                       "spotread: Error - No instrument at port 1"},
                                           OpenFailure{"ready", "/nonexistent/spotread",
                                                       "program not found: /nonexistent/spotread"},
                                           OpenFailure{"ready", "no-such-spotread",
                                                       "program not found: no-such-spotread"},
                                           OpenFailure{"noswitch", nullptr, "no switch"}),
                         [](const auto& info) {
                             // The index keeps the names unique, which googletest requires: two
                             // rows are "ready" with a named program and would both be
                             // ready_named.
                             return std::string(info.param.scenario) +
                                    (info.param.program != nullptr ? "_named" : "") +
                                    std::to_string(info.index);
                         });

TEST_F(SpotreadInstrumentTest, VellicorSpotreadNamesTheProgram) {
    const fixtures::StubSpotread stub("ready");
    ::setenv("PATH", "/nonexistent", 1);
    ::setenv(kSpotreadProgramVariable, VELLICOR_STUB_SPOTREAD_DIR "/spotread", 1);
    Use();
    EXPECT_EQ(InstrumentOpenForMeasuring(), 1) << InstrumentLastFailure().reason;
}

// Every wait ends in its time, and what the program left behind is gone with it.
TEST_F(SpotreadInstrumentTest, AHangingStartFailsInTimeAndLeavesNoProcess) {
    const fixtures::StubSpotread stub("hang");
    SpotreadTimeouts timeouts = StubTimeouts();
    timeouts.start = milliseconds(600);
    Use(timeouts);
    int hookRuns = 0;
    int32_t nested = -1;
    SetInstrumentWaitHook([&] {
        ++hookRuns;
        uint32_t state = 0;
        nested = CSDButtonPressed(&state);  // the window calling in while we wait
    });
    const auto start = Clock::now();
    EXPECT_EQ(InstrumentOpenForMeasuring(), 0);
    EXPECT_LT(Clock::now() - start, kStubGuard / 2);
    EXPECT_NE(InstrumentLastFailure().reason.find("did not find the instrument within 0.6 s"),
              std::string::npos)
        << InstrumentLastFailure().reason;
    EXPECT_GT(hookRuns, 0);
    EXPECT_EQ(nested, SpotreadInstrument::kBusyStatus);
    EXPECT_TRUE(GroupGone(StubPid(stub)));
}

TEST_F(SpotreadInstrumentTest, AHangingReadingFailsInTimeAndEndsTheProgram) {
    const fixtures::StubSpotread stub("hang-reading");
    SpotreadTimeouts timeouts = StubTimeouts();
    timeouts.reading = milliseconds(500);
    Use(timeouts);
    ASSERT_EQ(InstrumentOpenForMeasuring(), 1) << InstrumentLastFailure().reason;
    const auto start = Clock::now();
    MeasurementRecord record;
    EXPECT_EQ(InstrumentMeasure(&record), 0);
    EXPECT_LT(Clock::now() - start, kStubGuard / 2);
    EXPECT_NE(InstrumentLastFailure().reason.find("no reading within 0.5 s"), std::string::npos)
        << InstrumentLastFailure().reason;
    EXPECT_TRUE(GroupGone(StubPid(stub)));
    EXPECT_EQ(InstrumentClose(), 1);
}

TEST_F(SpotreadInstrumentTest, CloseEndsAProgramThatDoesNotTakeQuit) {
    const fixtures::StubSpotread stub("ready");
    SpotreadTimeouts timeouts = StubTimeouts();
    timeouts.close = milliseconds(300);
    Use(timeouts);
    ASSERT_EQ(InstrumentOpenForMeasuring(), 1) << InstrumentLastFailure().reason;
    const pid_t pid = StubPid(stub);
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);  // stopped, it takes no key at all
    const auto start = Clock::now();
    EXPECT_EQ(InstrumentClose(), 1);
    EXPECT_LT(Clock::now() - start, kStubGuard / 2);
    EXPECT_TRUE(GroupGone(pid));
}

TEST_F(SpotreadInstrumentTest, TheChildDoesNotOutliveItsDriver) {
    const fixtures::StubSpotread stub("ready");
    Use();
    ASSERT_EQ(InstrumentOpenForMeasuring(), 1) << InstrumentLastFailure().reason;
    const pid_t pid = StubPid(stub);
    ASSERT_EQ(::kill(-pid, 0), 0);
    SetActiveInstrumentDriver(nullptr);
    EXPECT_TRUE(GroupGone(pid));
}

// The calibration dialog's two steps over the program's prompts.
struct CalibrationCase {
    const char* scenario;
    // Whether the program wants a calibration as soon as it opens; measuring then fails until the
    // sequence is done.
    bool askedAtStart;
    std::vector<CalibrationOutcome> outcomes;  // presses of "Calibration" until done
    const char* keys;                          // what the program received, in order
    friend void PrintTo(const CalibrationCase& c, std::ostream* os) { *os << c.scenario; }
};

class SpotreadCalibrationTest : public SpotreadInstrumentTest,
                                public ::testing::WithParamInterface<CalibrationCase> {};

TEST_P(SpotreadCalibrationTest, TheSequenceAnswersThePromptsAndMeasuringFollows) {
    const CalibrationCase& c = GetParam();
    const fixtures::StubSpotread stub(c.scenario, "20 21 22");
    Use();
    ASSERT_EQ(InstrumentOpenForMeasuring(), 1) << InstrumentLastFailure().reason;
    EXPECT_EQ(InstrumentNeedsCalibration(), c.askedAtStart ? 1 : 0);
    MeasurementRecord record;
    if (c.askedAtStart) {
        EXPECT_EQ(InstrumentMeasure(&record), 0);
        EXPECT_NE(InstrumentLastFailure().reason.find("needs a calibration"), std::string::npos);
    }
    for (size_t round = 0; round < c.outcomes.size();) {
        CalibrationSequence sequence(&record);
        sequence.Init();
        CalibrationOutcome outcome = CalibrationOutcome::kIgnored;
        while (round < c.outcomes.size()) {
            outcome = sequence.Calibrate();
            EXPECT_EQ(outcome, c.outcomes[round])
                << "press " << round << ": " << InstrumentLastFailure().reason;
            ++round;
            if (outcome != CalibrationOutcome::kBlackDone) {
                break;
            }
        }
        if (outcome == CalibrationOutcome::kDeviceError) {
            EXPECT_NE(InstrumentLastFailure().reason.find(
                          "Calibration failed with 'Unstable calibration'"),
                      std::string::npos);
        }
    }
    EXPECT_EQ(InstrumentNeedsCalibration(), 0);
    EXPECT_FLOAT_EQ(RecordFloat(MeasureOk(), kRecordWordZ), 0.22f);
    std::string keys;
    const std::string log = stub.LogText();
    const std::regex key("key: '([^']*)'");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), key); it != std::sregex_iterator();
         ++it) {
        keys += "[" + (*it)[1].str() + "]";
    }
    EXPECT_EQ(keys, c.keys);
}

using O = CalibrationOutcome;
INSTANTIATE_TEST_SUITE_P(
    Scenarios, SpotreadCalibrationTest,
    ::testing::Values(
        // Asked for at start: black has no step of its own, white answers the prompt.
        CalibrationCase{"calibrate", true, {O::kBlackDone, O::kFinished}, "[][]"},
        // Asked for by the user: white asks the program with 'k' first.
        CalibrationCase{"ready", false, {O::kBlackDone, O::kFinished}, "[k][][]"},
        // A dark prompt is black's; white follows.
        CalibrationCase{"dark", true, {O::kBlackDone, O::kFinished}, "[][][]"},
        // A failed white step ends the dialog; a new dialog retries.
        CalibrationCase{"calibrate-fail",
                        true,
                        {O::kBlackDone, O::kDeviceError, O::kBlackDone, O::kFinished},
                        "[][][][]"}),
    [](const auto& info) {
        std::string name = info.param.scenario;
        // Test names may hold just letters, digits and underscores, so calibrate-fail becomes
        // calibrate_fail.
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

}  // namespace
}  // namespace vellicor
