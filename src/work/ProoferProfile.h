#pragma once
// The proofer's profile: the printer a proof is made on, as its own output profile describes
// it. The chart correction asks it no more than it can give (engine/ChartProoferReach.h); this
// file reads the profile, checks that it can answer, and sends colours through it with
// LittleCMS.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/Failure.h"

namespace vellicor {

// Why the bytes cannot serve as a proofer's profile, or empty: LittleCMS opens them, the
// class is output (prtr), and the profile has tables both ways (A2B1 and B2A1, or the A2B0
// and B2A0 that stand in for them) from which LittleCMS makes its colorimetric transforms.
std::string ProoferProfileFault(std::span<const uint8_t> bytes);

// Reads the file at `path` into `bytes` (as every profile is read: the header first, then no
// more than its size field gives) and checks it. Returns 0, or kProfileCannotOpen (the file
// cannot be opened) or kProoferUnusable (no profile, or ProoferProfileFault's cause), with
// `bytes` left empty and the cause, naming the file, in `failure`.
int32_t ReadProoferProfile(const std::string& path, std::vector<uint8_t>* bytes, Failure* failure);

// Each L*a*b* (D50) as the proofer reproduces it: to its device values through its B2A and
// back through its A2B, colorimetric (relative to the media white, or absolute). False, with
// `lab` as it was, when the bytes are no usable proofer's profile.
bool ProoferRoundTrip(std::span<const uint8_t> bytes, bool absolute,
                      std::vector<std::array<double, 3>>* lab);

}  // namespace vellicor
