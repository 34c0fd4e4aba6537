#pragma once
// Our stand-in for the instrument library: its C-style calls, each forwarded to the active
// driver. CSDOpen and CSDHasButton answer non-zero for yes; every other call returns 0 for
// success and a non-zero status otherwise.

#include <cstdint>

#include "instrument/MeasurementRecord.h"

namespace vellicor {

// What the calls return while no driver is active (VELLICOR_INSTRUMENT names none we know).
inline constexpr int32_t kNoDriverStatus = -1;

int32_t CSDOpen();
int32_t CSDInit(int32_t flags, int32_t port);
int32_t CSDHasButton();
int32_t CSDPlaySound(int32_t sound);
int32_t CSDGetMode(int32_t* mode);
int32_t CSDGetMesData(int32_t* dataType);
int32_t CSDClose();
int32_t CSDSetReflMesMode(int32_t reflection);
int32_t CSDSetMesData(int32_t dataType);
int32_t CSDSetWhitePoint(int32_t whitePoint);
int32_t CSDSetDensityType(int32_t densityType);
int32_t CSDButtonPressed(uint32_t* state);
int32_t CSDMeasure(MeasurementRecord* record);
int32_t CSDCalibrateBlack(MeasurementRecord* record);
int32_t CSDCalibrateWhite(MeasurementRecord* record);

}  // namespace vellicor
