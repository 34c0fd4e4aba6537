#include "instrument/CalibrationSequence.h"

#include "instrument/TorvexLib.h"

namespace vellicor {

void CalibrationSequence::Init() {
    calibrationStep = 0;
    calibrationOpen = 1;
    calibrationPicture = kPictureBlack;
    finished_ = false;
}

CalibrationOutcome CalibrationSequence::Calibrate(const std::function<void()>& showProgress) {
    if (finished_ || calibrationOpen == 0) {
        return CalibrationOutcome::kIgnored;
    }
    const bool black = calibrationStep == 0;
    calibrationPicture = kPictureCalibrating;
    if (showProgress) {
        showProgress();
    }
    int32_t status = 0;
    if (record_ != nullptr) {
        status = black ? CSDCalibrateBlack(record_) : CSDCalibrateWhite(record_);
    }
    if (status != 0) {
        // The measuring dialog and its measurements stay; only this dialog ends.
        calibrationPicture = black ? kPictureBlack : kPictureWhite;
        calibrationOpen = 0;
        return CalibrationOutcome::kDeviceError;
    }
    if (black) {
        calibrationPicture = kPictureWhite;
        calibrationStep = 1;
        return CalibrationOutcome::kBlackDone;
    }
    calibrationPicture = kPictureDone;
    finished_ = true;
    return CalibrationOutcome::kFinished;
}

}  // namespace vellicor
