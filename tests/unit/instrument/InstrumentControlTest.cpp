#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "SimulatorFixture.h"
#include "colour/ColourConversions.h"
#include "instrument/TorvexLib.h"

namespace vellicor {
namespace {

using C = InstrumentCall;

class InstrumentControlTest : public SimulatorFixture {};

TEST_F(InstrumentControlTest, OpenCallsTheLibraryInOrderAndKeepsWhatItReports) {
    sim_->SetMode(5);
    ASSERT_EQ(InstrumentOpen(kMeasuringPort), 1);
    EXPECT_EQ(sim_->Calls(), (std::vector<C>{C::kOpen, C::kInit, C::kHasButton, C::kPlaySound,
                                             C::kGetMode, C::kGetMesData}));
    EXPECT_EQ(sim_->InitFlags(), 0);
    EXPECT_EQ(sim_->InitPort(), 1);
    EXPECT_EQ(instrumentHasButton, 1);
    EXPECT_EQ(instrumentMode, 5);
    EXPECT_EQ(instrumentDataType, kDataTypeColorimetric);
}

struct OpenFailure {
    C failing;
    std::vector<C> calls;  // what the library sees, the closing call included
    friend void PrintTo(const OpenFailure& f, std::ostream* os) {
        *os << InstrumentCallName(f.failing);
    }
};

class InstrumentOpenFailureTest : public SimulatorFixture,
                                  public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(InstrumentOpenFailureTest, StopsAtTheFailingStepAndClosesTheLibrary) {
    // The play-sound step has no row in the table, because its failure is tolerated and would not
    // end the opening. For the other steps the log must end in a close, even when the open call
    // itself failed.
    sim_->FailNext(GetParam().failing, 3);
    EXPECT_EQ(InstrumentOpen(kMeasuringPort), 0);
    EXPECT_EQ(sim_->Calls(), GetParam().calls);
    EXPECT_FALSE(sim_->IsOpen());
}

INSTANTIATE_TEST_SUITE_P(
    EachStep, InstrumentOpenFailureTest,
    ::testing::Values(OpenFailure{C::kOpen, {C::kOpen, C::kClose}},
                      OpenFailure{C::kInit, {C::kOpen, C::kInit, C::kClose}},
                      OpenFailure{C::kHasButton, {C::kOpen, C::kInit, C::kHasButton, C::kClose}},
                      OpenFailure{C::kGetMode,
                                  {C::kOpen, C::kInit, C::kHasButton, C::kPlaySound, C::kGetMode,
                                   C::kClose}},
                      OpenFailure{C::kGetMesData,
                                  {C::kOpen, C::kInit, C::kHasButton, C::kPlaySound, C::kGetMode,
                                   C::kGetMesData, C::kClose}}),
    [](const auto& info) { return std::string(InstrumentCallName(info.param.failing)); });

TEST_F(InstrumentControlTest, AnInstrumentWithoutButtonIsRefused) {
    sim_->SetHasButton(false);
    // No library call is made to fail here; the refusal comes from the missing button alone, and
    // the library is closed again.
    EXPECT_EQ(InstrumentOpen(kMeasuringPort), 0);
    EXPECT_EQ(instrumentHasButton, 0);
    EXPECT_FALSE(sim_->IsOpen());
}

TEST_F(InstrumentControlTest, AFailedSoundDoesNotStopTheOpening) {
    sim_->FailNext(C::kPlaySound, 9);
    EXPECT_EQ(InstrumentOpen(kMeasuringPort), 1);
    EXPECT_TRUE(sim_->IsOpen());
}

TEST_F(InstrumentControlTest, ReflectionNeedsAnInstrumentWithButtonOpenedBefore) {
    // Opening the simulator directly bypasses InstrumentOpen, so instrumentHasButton keeps the
    // fixture's 0 and the reflection call is refused before it reaches the library.
    sim_->Open();
    sim_->ClearCalls();
    EXPECT_EQ(InstrumentSetReflection(), 0);
    EXPECT_TRUE(sim_->Calls().empty());

    ASSERT_EQ(InstrumentOpen(kMeasuringPort), 1);
    EXPECT_EQ(InstrumentSetReflection(), 1);
    EXPECT_EQ(sim_->ReflectionMode(), 1);
    sim_->FailNext(C::kSetReflMesMode, 4);
    EXPECT_EQ(InstrumentSetReflection(), 0);
    // The button, once seen, is remembered across closes.
    InstrumentClose();
    EXPECT_EQ(instrumentHasButton, 1);
}

struct ConfigureCase {
    const char* name;
    int32_t reportedMode;
    int32_t dataType;
    std::optional<C> failing;
    int32_t result;
    std::vector<C> settingCalls;  // calls after CSDGetMode
    friend void PrintTo(const ConfigureCase& c, std::ostream* os) { *os << c.name; }
};

class InstrumentConfigureTest : public SimulatorFixture,
                                public ::testing::WithParamInterface<ConfigureCase> {};

TEST_P(InstrumentConfigureTest, SetsOnlyWhatTheModeAndDataTypeCallFor) {
    const ConfigureCase& c = GetParam();
    sim_->Open();
    sim_->SetMode(c.reportedMode);
    if (c.failing) {
        sim_->FailNext(*c.failing, 6);
    }
    sim_->ClearCalls();
    EXPECT_EQ(InstrumentConfigure(1, c.dataType, kIlluminantD50, kObserver2Degree, kDensityStatusA),
              c.result);
    // The mode query comes first in each case, even when it fails; the rows list what follows. A
    // refused setting is still in the log, because the library saw the call.
    std::vector<C> expected{C::kGetMode};
    expected.insert(expected.end(), c.settingCalls.begin(), c.settingCalls.end());
    EXPECT_EQ(sim_->Calls(), expected);
}

// Mode 1 with data type 2 sets a white point and with data type 4 a density type; type 7 stops
// after the data type. A reported mode of 3 sets nothing and still succeeds, since the reported
// mode decides, not the requested 1. The first failing call ends the work with 0.
INSTANTIATE_TEST_SUITE_P(
    Table, InstrumentConfigureTest,
    ::testing::Values(
        ConfigureCase{"Colorimetric", 1, 2, std::nullopt, 1, {C::kSetMesData, C::kSetWhitePoint}},
        ConfigureCase{"Density", 1, 4, std::nullopt, 1, {C::kSetMesData, C::kSetDensityType}},
        ConfigureCase{"OtherDataType", 1, 7, std::nullopt, 1, {C::kSetMesData}},
        ConfigureCase{"OtherModeSetsNothing", 3, 2, std::nullopt, 1, {}},
        ConfigureCase{"ModeUnreadable", 1, 2, C::kGetMode, 0, {}},
        ConfigureCase{"DataTypeRefused", 1, 2, C::kSetMesData, 0, {C::kSetMesData}},
        ConfigureCase{
            "WhitePointRefused", 1, 2, C::kSetWhitePoint, 0, {C::kSetMesData, C::kSetWhitePoint}},
        ConfigureCase{
            "DensityRefused", 1, 4, C::kSetDensityType, 0, {C::kSetMesData, C::kSetDensityType}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstrumentControlTest, ConfigurePassesD50TwoDegreeAndKeepsTheReportedMode) {
    sim_->Open();
    ASSERT_EQ(InstrumentConfigure(1, kDataTypeColorimetric, kIlluminantD50, kObserver2Degree,
                                  kDensityStatusA),
              1);
    EXPECT_EQ(sim_->DataType(), 2);
    EXPECT_EQ(sim_->WhitePoint(), 0x10000003);

    // The requested mode stands when the library cannot report one.
    sim_->FailNext(C::kGetMode, 2);
    InstrumentConfigure(7, kDataTypeColorimetric, kIlluminantD50, kObserver2Degree,
                        kDensityStatusA);
    EXPECT_EQ(instrumentMode, 7);
}

struct PollCase {
    const char* name;
    // The status the library returns for the poll; when empty, no status is forced and the poll
    // runs normally.
    std::optional<int32_t> status;
    bool pressed;
    int32_t beep;
    int32_t result;
    int32_t beeps;
    const char* diagnostic;
    friend void PrintTo(const PollCase& c, std::ostream* os) { *os << c.name; }
};

class ButtonPollTest : public SimulatorFixture, public ::testing::WithParamInterface<PollCase> {};

TEST_P(ButtonPollTest, ReadsStatusAndPressedByte) {
    const PollCase& c = GetParam();
    int32_t beeps = 0;
    SetInstrumentBeepHook([&beeps] { ++beeps; });
    sim_->Open();
    if (c.pressed) {
        sim_->PressButton();
    }
    if (c.status) {
        // FailNext is used here to set the returned status, which need not mean failure: 264 still
        // leads to the pressed byte being read, whereas 7 is printed and counts as no press,
        // although the button is down.
        sim_->FailNext(C::kButtonPressed, *c.status);
    }
    ::testing::internal::CaptureStdout();
    // A beep needs both a press and a nonzero argument, so PressWithoutBeep returns 1 with no
    // beep.
    EXPECT_EQ(InstrumentButtonPressed(c.beep), c.result);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.diagnostic);
    EXPECT_EQ(beeps, c.beeps);
}

INSTANTIATE_TEST_SUITE_P(Table, ButtonPollTest,
                         ::testing::Values(PollCase{"Press", std::nullopt, true, 1, 1, 1, ""},
                                           PollCase{"NoPress", std::nullopt, false, 1, 0, 0, ""},
                                           PollCase{"PressWithoutBeep", std::nullopt, true, 0, 1, 0,
                                                    ""},
                                           PollCase{"Status264Press", 264, true, 1, 1, 1, ""},
                                           PollCase{"Status264NoPress", 264, false, 1, 0, 0, ""},
                                           PollCase{"OtherStatusIsNoPress", 7, true, 1, 0, 0,
                                                    "Problem waiting for press - 7\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InstrumentControlTest, MeasureFillsXyzWordsOrReportsTheStatus) {
    sim_->Open();
    sim_->QueueReadingXyz(0.25f, 0.5f, 0.125f);
    MeasurementRecord record;
    ASSERT_EQ(InstrumentMeasure(&record), 1);
    // 0.25, 0.5 and 0.125 have exact binary forms, so the words can be compared without a
    // tolerance.
    EXPECT_EQ(RecordFloat(record, kRecordWordX), 0.25f);
    EXPECT_EQ(RecordFloat(record, kRecordWordY), 0.5f);
    EXPECT_EQ(RecordFloat(record, kRecordWordZ), 0.125f);

    sim_->QueueReadingXyz(0.1f, 0.1f, 0.1f);
    sim_->FailNext(C::kMeasure, 5);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(InstrumentMeasure(&record), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Problem Making Measurement - 5\n");
    // A failed measurement must not use up the queued reading; it is still there for the next
    // attempt.
    EXPECT_EQ(sim_->QueuedReadings(), 1u);
}

TEST_F(InstrumentControlTest, OpeningForMeasuringSetsReflectionAndColorimetricD50) {
    ASSERT_EQ(InstrumentOpenForMeasuring(), 1);
    EXPECT_EQ(sim_->ReflectionMode(), 1);
    EXPECT_EQ(sim_->DataType(), kDataTypeColorimetric);
    EXPECT_EQ(sim_->WhitePoint(), kIlluminantD50 | kObserver2Degree);
}

TEST_F(InstrumentControlTest, AHalfOpenedInstrumentIsClosedAndCanBeOpenedAgain) {
    // Both steps come after a successful open, so the library is open when they fail. The last
    // logged call must be the close, and the next round opens again from there.
    for (C failing : {C::kSetReflMesMode, C::kSetMesData}) {
        sim_->FailNext(failing, 8);
        EXPECT_EQ(InstrumentOpenForMeasuring(), 0);
        EXPECT_FALSE(sim_->IsOpen());
        EXPECT_EQ(sim_->Calls().back(), C::kClose);
    }
    EXPECT_EQ(InstrumentOpenForMeasuring(), 1);
}

TEST_F(InstrumentControlTest, OpeningForMeasuringStopsWhenTheOpenFails) {
    sim_->FailNext(C::kInit, 2);
    EXPECT_EQ(InstrumentOpenForMeasuring(), 0);
    EXPECT_EQ(sim_->CallCount(C::kSetReflMesMode), 0);
    EXPECT_EQ(sim_->CallCount(C::kSetMesData), 0);
}

TEST_F(InstrumentControlTest, DiscardingPressesIsBounded) {
    int32_t beeps = 0;
    SetInstrumentBeepHook([&beeps] { ++beeps; });
    sim_->Open();
    sim_->PressButton(3);
    // Polls until a poll finds no press: three pending presses are used up silently and the result
    // is 1.
    EXPECT_EQ(InstrumentDiscardPresses(), 1);
    EXPECT_EQ(sim_->PendingPresses(), 0);
    EXPECT_EQ(beeps, 0);

    sim_->SetButtonHeld(true);
    sim_->ClearCalls();
    // A held button reports a press at each poll, so the loop would not end by itself; it gives up
    // after kMaxDiscardPolls polls and returns 0.
    EXPECT_EQ(InstrumentDiscardPresses(), 0);
    EXPECT_EQ(sim_->CallCount(C::kButtonPressed), kMaxDiscardPolls);
}

// Does not use the simulator fixture, because that installs a driver itself and the choice from
// the environment would not be reached. TearDown removes the variable before dropping the driver,
// so later tests do not inherit the choice.
class DriverChoiceTest : public ::testing::Test {
  protected:
    void TearDown() override {
        unsetenv(kInstrumentDriverVariable);
        SetActiveInstrumentDriver(nullptr);
    }
};

TEST_F(DriverChoiceTest, TheEnvironmentChoosesTheDriverAndUnknownNamesAreExplained) {
    setenv(kInstrumentDriverVariable, "serial-x9", 1);
    SetActiveInstrumentDriver(nullptr);
    EXPECT_EQ(ActiveInstrumentDriver(), nullptr);
    const Failure problem = InstrumentDriverFailure();
    EXPECT_EQ(problem.status, kNoDriverStatus);
    EXPECT_NE(problem.reason.find("serial-x9"), std::string::npos) << problem.reason;
    EXPECT_NE(problem.reason.find(kInstrumentDriverVariable), std::string::npos) << problem.reason;
    EXPECT_EQ(InstrumentLastFailure().reason, problem.reason);
    EXPECT_EQ(InstrumentOpen(kMeasuringPort), 0);
    MeasurementRecord record;
    EXPECT_EQ(CSDMeasure(&record), kNoDriverStatus);

    for (const char* name : {"simulator", ""}) {
        setenv(kInstrumentDriverVariable, name, 1);
        SetActiveInstrumentDriver(nullptr);
        EXPECT_NE(ActiveSimulator(), nullptr) << name;
        EXPECT_EQ(InstrumentDriverFailure().status, kOk);
        EXPECT_EQ(InstrumentDriverFailure().reason, "");
    }
    unsetenv(kInstrumentDriverVariable);
    SetActiveInstrumentDriver(nullptr);
    EXPECT_NE(ActiveSimulator(), nullptr);
}

TEST_F(InstrumentControlTest, SimulatorReadsLabSamplesWithTheSystemWhite) {
    MeasurementRecord record;
    EXPECT_EQ(CSDMeasure(&record), SimulatedInstrument::kNotOpenStatus);
    sim_->Open();
    sim_->SetSampleLab(62.5f, -12.0f, 30.0f);
    sim_->QueueReadingLab(40.0f, 5.0f, -5.0f);
    std::vector<std::array<float, 3>> labs;
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(CSDMeasure(&record), 0);
        std::array<float, 3> lab{};
        // Converts the measured XYZ back to Lab with kWhiteX, kWhiteY and kWhiteZ; the simulator
        // must have used the same white, or the values would miss the 1e-3 tolerance.
        XyzToLab(RecordFloat(record, kRecordWordX), RecordFloat(record, kRecordWordY),
                 RecordFloat(record, kRecordWordZ), &lab[0], &lab[1], &lab[2], kWhiteX, kWhiteY,
                 kWhiteZ);
        labs.push_back(lab);
    }
    // The queued reading comes first, then the colour under the instrument.
    EXPECT_NEAR(labs[0][0], 40.0f, 1e-3);
    EXPECT_NEAR(labs[0][2], -5.0f, 1e-3);
    EXPECT_NEAR(labs[1][0], 62.5f, 1e-3);
    EXPECT_NEAR(labs[1][1], -12.0f, 1e-3);
    EXPECT_NEAR(labs[1][2], 30.0f, 1e-3);
}

}  // namespace
}  // namespace vellicor
