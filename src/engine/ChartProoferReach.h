#pragma once
// Colours the proofer cannot reach. A chart measured on the target holds colours that the
// proofer's inks and paper cannot give (a press's deep, heavily inked blacks; its most
// saturated blues). Asked for them, the fit can only bend the field around them, and the
// reachable patches nearby pay for it. With the proofer's own profile at hand, each patch's
// aim goes through it (to the proofer's device values and back, colorimetric, in the aim's
// colorimetry): where the proofer misses the aim by more than its tables account for, the
// patch lies beyond its reach.
//
// Such a patch asks only for what the proofer reaches (the part of its aim beyond the reach
// credited to the printer's reading, so that the target stays what the table held and a later
// pass's response weighting still measures how far the table moved from it) and counts less: where
// the proofer clips, a change of the table shows in no proof, so the patch cannot tell what
// its neighbours need. This is preparation (before anything is corrected), so it may allocate.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "work/AdjustWork.h"

namespace vellicor {

// A patch whose aim the proofer's round trip moves by more than this (dE00) lies beyond its
// reach. Colours a press profile's own B2A separates come back through its A2B within 0.4 to
// 0.5 on average; a larger miss is the gamut's (ink limit, black generation, paper), not the
// tables' interpolation.
inline constexpr double kProoferReachTolerance = 1.5;
// How much a patch beyond the reach counts in the fit: enough to carry what it does show into
// a region with no reachable patch, too little to outvote a reachable neighbour.
inline constexpr double kOutOfReachWeight = 0.1;

// Moves the printer's reading (printerLab) of each usable patch beyond the proofer's reach by
// the part of its aim (targetLab) that the proofer cannot give, and sets its reach weight to
// kOutOfReachWeight. The patches are in the colorimetry of `aim` (a kChartAim... value of
// engine/ChartAdjustAim.h); for the absolute aim they are relative to `mediaWhite` (XYZ, the
// table's media white point) and the proofer is asked in absolute colorimetry, else in
// relative colorimetry. Returns how many patches were out of reach, or -1 with the patches as
// they were when `proofer` is no usable proofer's profile.
int32_t BoundChartAims(std::span<const uint8_t> proofer, int32_t aim,
                       const std::array<double, 3>& mediaWhite, std::vector<ChartPatch>* patches);

// With a proofer's profile in work->chartProofer, bounds work->chartPatches (as the aim made
// them from the files) as BoundChartAims does and says in work->chartOutOfReach how many were
// out of reach; without one, leaves both alone. Called when a profile is loaded, after
// AimChartPatches.
void ReachChartPatches(AdjustWork* work);

}  // namespace vellicor
