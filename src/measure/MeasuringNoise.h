#pragma once
// How much a file's repeated readings of the same patch disagree: a chart read twice, or a
// chart that repeats patches, tells the measuring noise, against which a correction's
// remaining differences are judged.

#include <cstdint>

#include "base/Statistics.h"
#include "measure/CgatsFile.h"

namespace vellicor {

struct MeasuringNoise {
    int32_t repeatedPatches = 0;  // CMYK values read more than once
    int32_t readings = 0;         // the readings of those patches
    // CIEDE2000 of each such reading from the mean of its patch's readings.
    Statistics spread;
};

// Patches whose CMYK round to the same steps of kCmykMatchTolerance are readings of one patch.
MeasuringNoise RepeatSpread(const CgatsData& data);

}  // namespace vellicor
