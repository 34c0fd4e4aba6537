#pragma once
// Which colorimetry a chart correction aims at. The files measure absolute colours (each on its
// own paper, converted with the D50 white); the table holds media-relative ones. Before the
// fit, the patches are brought into the table's space as the aim says, so that the fit, the
// response weighting, the predicted delta E and the report compare like with like:
//   - relative: each file relative to its own paper (proofs printed without paper simulation:
//     the target's and the proof's papers both map to white);
//   - absolute: both files relative to the table's media white point (proofs that simulate the
//     target's paper: their absolute difference is what the table must carry).

#include <array>
#include <cstdint>
#include <vector>

#include "work/AdjustWork.h"

namespace vellicor {

// work->chartAim. As measured: the files' colours go into the table unconverted, which only
// the two aims' agreement justifies (papers within the measuring noise of each other).
inline constexpr int32_t kChartAimAsMeasured = 0;
inline constexpr int32_t kChartAimRelative = 1;
inline constexpr int32_t kChartAimAbsolute = 2;

// The media white point of a profile (its wtpt tag) as XYZ; D50 when the tag is missing or
// malformed, with `present` telling which.
std::array<double, 3> MediaWhiteXyz(const IccProfile& profile, bool* present = nullptr);

// One L*a*b* (D50) seen relative to `white` (XYZ): XYZ scaled by D50 / white, as the ICC
// media-relative colorimetry is defined.
std::array<double, 3> LabRelativeTo(const std::array<double, 3>& lab,
                                    const std::array<double, 3>& white);

// The L*a*b* (D50) of an XYZ and back, in double precision.
std::array<double, 3> XyzOfLab(const std::array<double, 3>& lab);

// Fills work->chartPatches from work->chartMeasured in the colorimetry of work->chartAim, with
// work->chartPapers (relative) or the loaded profile's media white point (absolute). As
// measured leaves chartPatches as they are. Allocates: called when a profile is loaded, before
// anything is corrected.
void AimChartPatches(AdjustWork* work);

}  // namespace vellicor
