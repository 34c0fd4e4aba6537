#include <gtest/gtest.h>

#include <vector>

#include "SimulatorFixture.h"
#include "instrument/CalibrationSequence.h"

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
    CalibrationSequence sequence(&accurate_);
    sequence.Init();
    EXPECT_EQ(sequence.calibrationOpen, 1);
    EXPECT_EQ(sequence.calibrationPicture, kPictureBlack);
    EXPECT_TRUE(sequence.CalibrateEnabled());
    EXPECT_FALSE(sequence.DoneEnabled());
    EXPECT_TRUE(sequence.CancelEnabled());

    std::vector<int32_t> shownWhileCalibrating;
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

    EXPECT_EQ(sequence.Calibrate(), CalibrationOutcome::kIgnored);
    EXPECT_EQ(sim_->Calls().size(), 2u);
    sequence.Done();
    EXPECT_EQ(sequence.calibrationOpen, 0);
}

TEST_F(CalibrationSequenceTest, CalibratesTheRecordItIsGivenAndWithoutOneCallsNothing) {
    for (MeasurementRecord* given :
         {&accurate_, &spot_, static_cast<MeasurementRecord*>(nullptr)}) {
        sim_->ClearCalls();
        CalibrationSequence sequence(given);
        sequence.Init();
        EXPECT_EQ(sequence.Calibrate(), CalibrationOutcome::kBlackDone);
        EXPECT_EQ(sequence.Calibrate(), CalibrationOutcome::kFinished);
        EXPECT_EQ(sequence.Record(), given);
        if (given != nullptr) {
            EXPECT_EQ(sim_->LastCalibrationRecord(), given);
            EXPECT_EQ(sim_->Calls().size(), 2u);
        } else {
            EXPECT_TRUE(sim_->Calls().empty());
        }
    }
}

TEST_F(CalibrationSequenceTest, AFailedCalibrationEndsOnlyThisDialog) {
    CalibrationSequence sequence(&spot_);
    sequence.Init();
    sim_->FailNext(C::kCalibrateBlack, 12);
    EXPECT_EQ(sequence.Calibrate(), CalibrationOutcome::kDeviceError);
    EXPECT_EQ(sequence.calibrationOpen, 0);
    EXPECT_FALSE(sequence.DoneEnabled());
    EXPECT_EQ(sim_->CallCount(C::kCalibrateWhite), 0);
    // The instrument the measuring dialog holds stays open.
    EXPECT_TRUE(sim_->IsOpen());
}

TEST_F(CalibrationSequenceTest, CancelAfterBlackAndReopeningStartsAtBlack) {
    CalibrationSequence sequence(&accurate_);
    sequence.Init();
    ASSERT_EQ(sequence.Calibrate(), CalibrationOutcome::kBlackDone);
    ASSERT_TRUE(sequence.CancelEnabled());
    sequence.Cancel();
    EXPECT_EQ(sequence.calibrationOpen, 0);

    sequence.Init();
    EXPECT_EQ(sequence.calibrationStep, 0);
    EXPECT_EQ(sequence.calibrationPicture, kPictureBlack);
    sim_->ClearCalls();
    sequence.Calibrate();
    EXPECT_EQ(sim_->Calls(), (std::vector<C>{C::kCalibrateBlack}));
}

}  // namespace
}  // namespace vellicor
