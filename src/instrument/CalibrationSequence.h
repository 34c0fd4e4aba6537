#pragma once
// The calibration dialog's logic: black first, then white, with a guidance picture per
// state. The view shows the picture and the buttons this says; nothing here draws.

#include <cstdint>
#include <functional>

#include "instrument/MeasurementRecord.h"

namespace vellicor {

// Guidance pictures.
inline constexpr int32_t kPictureBlack = 1;
inline constexpr int32_t kPictureWhite = 2;
inline constexpr int32_t kPictureCalibrating = 3;
inline constexpr int32_t kPictureDone = 4;

enum class CalibrationOutcome {
    kIgnored,      // the button is disabled in this state
    kBlackDone,    // white is next
    kFinished,     // both done; only "Done" is left
    kDeviceError,  // show kDeviceErrorMessage, then end the dialog as cancelled
};

class CalibrationSequence {
  public:
    // The library calls calibrate for `measurement`: the record of the dialog that measures.
    // Without one no library call is made and each step counts as done.
    explicit CalibrationSequence(MeasurementRecord* measurement) : record_(measurement) {}

    // The dialog opens: black pending.
    void Init();
    // A press of "Calibration". showProgress runs once the "calibrating" picture is set, before
    // the library blocks, so that the view can show it.
    CalibrationOutcome Calibrate(const std::function<void()>& showProgress = {});
    // "Done" and "Cancel" close the dialog.
    void Done() { calibrationOpen = 0; }
    void Cancel() { calibrationOpen = 0; }

    bool CalibrateEnabled() const { return !finished_; }
    bool DoneEnabled() const { return finished_; }
    bool CancelEnabled() const { return !finished_; }
    // Focus is on "Calibration" until both steps are done, then on "Done".
    bool FocusOnDone() const { return finished_; }
    // The record the library calls use; nullptr when none is.
    MeasurementRecord* Record() const { return record_; }

    int32_t calibrationOpen = 0;
    int32_t calibrationStep = 0;  // 0: next press calibrates black, 1: white
    int32_t calibrationPicture = kPictureBlack;

  private:
    MeasurementRecord* record_ = nullptr;
    bool finished_ = false;
};

}  // namespace vellicor
