#pragma once
// The calibration dialog's four guidance pictures, drawn rather than stored: the plate with
// the arrow at black, the plate with the arrow at white, the instrument on the plate, and
// "Done". They keep their pixel size whatever the dialog font.

#include <QPixmap>

#include <cstdint>

namespace vellicor {

inline constexpr int kCalibrationPictureWidth = 170;
inline constexpr int kCalibrationPictureHeight = 75;

// The picture for a calibration state (kPictureBlack .. kPictureDone); any other number
// gives an empty picture of the same size.
QPixmap CalibrationPicture(int32_t picture);

}  // namespace vellicor
