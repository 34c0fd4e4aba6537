#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "instrument/SpotreadOutput.h"

namespace vellicor {
namespace {

using K = SpotreadEventKind;

struct LineCase {
    const char* line;
    K kind;
};

TEST(SpotreadOutputTest, ClassifiesTheSentencesTheProgramPrints) {
    const std::vector<LineCase> cases = {
        {"Hit ESC or Q to exit, instrument switch or any other key to take a reading: ",
         K::kReadingPrompt},
        {"Hit ESC or Q to exit, any other key to take a reading: ", K::kReadingPrompt},
        {"Place instrument on spot to be measured,", K::kText},
        {"Spot read failed due to misread (Measurement misread)", K::kReadFailed},
        {"Spot read failed due to communication problem.", K::kReadFailed},
        {"Spot read failed due to the sensor being in the wrong position", K::kReadFailed},
        {"(Sensor should be in measuring position)", K::kFailureDetail},
        {"Hit Esc or Q to give up, any other key to retry:", K::kRetryPrompt},
        {"Spot read needs a calibration before continuing", K::kNeedsCalibration},
        {"Spot read failed because instruments needs calibration.", K::kNeedsCalibration},
        {"Set instrument sensor to calibration position,", K::kCalibrationStep},
        {"Place the instrument on its reflective white reference S/N 1234,", K::kCalibrationStep},
        {" or hit Esc or Q to abort: ", K::kCalibrationPrompt},
        {"Calibration failed with 'Unstable calibration' (Calibration failed)",
         K::kCalibrationFailed},
        {"Hit any key to retry, or Esc or Q to abort:", K::kCalibrationRetry},
        {"any other key to use reading: ", K::kSavedReadingsPrompt},
        {"Got fatal error 'Communications failure' (Communication protocol breakdown)", K::kFatal},
        {"spotread: Error - No instrument at port 1", K::kFatal},
        {"Got 'User hit Abort Key' (Some error) error.", K::kReadFailed},
    };
    for (const LineCase& c : cases) {
        EXPECT_EQ(ClassifySpotreadLine(c.line).kind, c.kind) << c.line;
    }
    EXPECT_TRUE(ClassifySpotreadLine(cases[0].line).instrumentSwitch);
    EXPECT_FALSE(ClassifySpotreadLine(cases[1].line).instrumentSwitch);
    EXPECT_TRUE(
        ClassifySpotreadLine("Place cap on the instrument, or place on a dark surface,").dark);
    EXPECT_FALSE(ClassifySpotreadLine("Set instrument sensor to calibration position,").dark);
}

TEST(SpotreadOutputTest, ReadsResultsInTheCLocaleWhateverTheProcessLocale) {
    // A locale with a decimal comma (where one is installed) must not change how the
    // program's points are read.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const SpotreadEvent good = ClassifySpotreadLine(
        " Result is XYZ: 41.234500 42.500000 30.125000, D50 Lab: 71.2 1.3 -2.0");
    std::setlocale(LC_ALL, "C");
    ASSERT_EQ(good.kind, K::kResult);
    EXPECT_DOUBLE_EQ(good.xyz[0], 41.2345);
    EXPECT_DOUBLE_EQ(good.xyz[1], 42.5);
    EXPECT_DOUBLE_EQ(good.xyz[2], 30.125);

    // Anything but three plain numbers is a failed reading, never a partial one.
    for (const char* bad : {"Result is XYZ: 41,2 42,5 30,1, D50 Lab: 71 1 -2",
                            "Result is XYZ: 41.2 42.5, D50 Lab: 71 1 -2",
                            "Result is XYZ: nan 42.5 30.1, D50 Lab: 71 1 -2",
                            "Result is XYZ: 41.2 42.5 30.1x, D50 Lab: 71 1 -2"}) {
        EXPECT_EQ(ClassifySpotreadLine(bad).kind, K::kReadFailed) << bad;
    }
}

TEST(SpotreadOutputTest, APromptCountsOnceWhenCompleteEvenWithoutItsNewline) {
    SpotreadOutput output;
    output.Append("\nPlace instrument on spot to be measured,\nHit ESC or Q to exit, instr");
    std::vector<SpotreadEvent> events = output.TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, K::kText);

    output.Append("ument switch or any other key to take a reading: ");
    events = output.TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, K::kReadingPrompt);

    // The newline that later ends the prompt's line adds nothing.
    output.Append("\n Result is XYZ: 1.0 2.0 3.0, D50 Lab: 1 2 3\r\n");
    events = output.TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, K::kResult);
}

TEST(SpotreadOutputTest, AnEndlessLineIsCutAndKeptBounded) {
    SpotreadOutput output;
    output.Append(std::string(100000, 'x'));
    const std::vector<SpotreadEvent> events = output.TakeEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_LE(output.RecentText().size(), 400u);
}

}  // namespace
}  // namespace vellicor
