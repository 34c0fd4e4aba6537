/*
 * Drives the calibration dialog's logic against the simulated instrument: a sequence is built for
 * a mode with two records, Init opens it, and successive Calibrate calls take it from black to
 * white to done. The tests watch both sides, the public state that a dialog would show and the
 * calls the simulator logged. The fixture opens the simulator and empties its log before each
 * test, so the expected call lists hold calibration calls and nothing from the opening.
 */
#include <gtest/gtest.h>

#include <vector>

#include "SimulatorFixture.h"
#include "instrument/CalibrationSequence.h"
#include "work/AdjustWork.h"

namespace vellicor {
namespace {

using C = InstrumentCall;

class CalibrationSequenceTest : public SimulatorFixture {
  protected:
    void SetUp() override {
        SimulatorFixture::SetUp();
        sim_->Open();
        sim_->ClearCalls();
    }

    MeasurementRecord accurate_;
    MeasurementRecord spot_;
};

TEST_F(CalibrationSequenceTest, WalksBlackThenWhiteThenOnlyDoneIsLeft) {
    CalibrationSequence sequence(kModeAccurate, &accurate_, &spot_);
    sequence.Init();
    EXPECT_EQ(sequence.calibrationOpen, 1);
    EXPECT_EQ(sequence.calibrationPicture, kPictureBlack);
    EXPECT_TRUE(sequence.CalibrateEnabled());
    EXPECT_FALSE(sequence.DoneEnabled());
    EXPECT_TRUE(sequence.CancelEnabled());

    std::vector<int32_t> shownWhileCalibrating;
    // Runs during Calibrate and notes the picture at that moment; one entry per press shows that
    // the calibrating picture is set before Calibrate returns with the next one.
    auto progress = [&] { shownWhileCalibrating.push_back(sequence.calibrationPicture); };
    EXPECT_EQ(sequence.Calibrate(progress), CalibrationOutcome::kBlackDone);
    EXPECT_EQ(sequence.calibrationPicture, kPictureWhite);
    EXPECT_EQ(sequence.calibrationStep, 1);
    EXPECT_FALSE(sequence.DoneEnabled());

    EXPECT_EQ(sequence.Calibrate(progress), CalibrationOutcome::kFinished);
    EXPECT_EQ(sequence.calibrationPicture, kPictureDone);
    EXPECT_FALSE(sequence.CalibrateEnabled());
    EXPECT_TRUE(sequence.DoneEnabled());
    EXPECT_FALSE(sequence.CancelEnabled());
    EXPECT_TRUE(sequence.FocusOnDone());
    EXPECT_EQ(shownWhileCalibrating,
              (std::vector<int32_t>{kPictureCalibrating, kPictureCalibrating}));
    EXPECT_EQ(sim_->Calls(), (std::vector<C>{C::kCalibrateBlack, C::kCalibrateWhite}));

    // Once finished, another press is ignored and must not reach the device: the log stays at two
    // calls.
    EXPECT_EQ(sequence.Calibrate(), CalibrationOutcome::kIgnored);
    EXPECT_EQ(sim_->Calls().size(), 2u);
    sequence.Done();
    EXPECT_EQ(sequence.calibrationOpen, 0);
}

TEST_F(CalibrationSequenceTest, UsesTheRecordOfTheCurrentModeOnly) {
    // Modes other than accurate and spot have no record. Their steps still advance from black to
    // finished, but without a device call.
    for (int32_t mode : {kModeAccurate, kModeSpot, kModeQuick, 0}) {
        sim_->ClearCalls();
        CalibrationSequence sequence(mode, &accurate_, &spot_);
        sequence.Init();
        EXPECT_EQ(sequence.Calibrate(), CalibrationOutcome::kBlackDone) << mode;
        EXPECT_EQ(sequence.Calibrate(), CalibrationOutcome::kFinished) << mode;
        const MeasurementRecord* expected = mode == kModeAccurate ? &accurate_
                                            : mode == kModeSpot   ? &spot_
                                                                  : nullptr;
        EXPECT_EQ(sequence.Record(), expected) << mode;
        if (expected != nullptr) {
            EXPECT_EQ(sim_->LastCalibrationRecord(), expected) << mode;
            EXPECT_EQ(sim_->Calls().size(), 2u) << mode;
        } else {
            EXPECT_TRUE(sim_->Calls().empty()) << mode;
        }
    }
}

TEST_F(CalibrationSequenceTest, AFailedCalibrationEndsOnlyThisDialog) {
    CalibrationSequence sequence(kModeSpot, &accurate_, &spot_);
    sequence.Init();
    sim_->FailNext(C::kCalibrateBlack, 12);
    // The failed black step closes the dialog by itself, so white is not requested and Done stays
    // disabled.
    EXPECT_EQ(sequence.Calibrate(), CalibrationOutcome::kDeviceError);
    EXPECT_EQ(sequence.calibrationOpen, 0);
    EXPECT_FALSE(sequence.DoneEnabled());
    EXPECT_EQ(sim_->CallCount(C::kCalibrateWhite), 0);
    // The instrument the measuring dialog holds stays open.
    EXPECT_TRUE(sim_->IsOpen());
}

TEST_F(CalibrationSequenceTest, CancelAfterBlackAndReopeningStartsAtBlack) {
    CalibrationSequence sequence(kModeAccurate, &accurate_, &spot_);
    sequence.Init();
    ASSERT_EQ(sequence.Calibrate(), CalibrationOutcome::kBlackDone);
    ASSERT_TRUE(sequence.CancelEnabled());
    sequence.Cancel();
    EXPECT_EQ(sequence.calibrationOpen, 0);

    // The same object is used again: Init must reset the step from 1 to 0, or the next press would
    // calibrate white without a fresh black.
    sequence.Init();
    EXPECT_EQ(sequence.calibrationStep, 0);
    EXPECT_EQ(sequence.calibrationPicture, kPictureBlack);
    sim_->ClearCalls();
    sequence.Calibrate();
    EXPECT_EQ(sim_->Calls(), (std::vector<C>{C::kCalibrateBlack}));
}

}  // namespace
}  // namespace vellicor
