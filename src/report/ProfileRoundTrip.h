#pragma once
// Whether a profile agrees with itself: for each A2B/B2A pair, how far a CMYK colour lands from
// itself after CMYK -> A2B -> Lab -> B2A -> CMYK -> A2B -> Lab, as LittleCMS evaluates the
// profile. A corrected A2B whose B2A was carried over shows here as a large round trip.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "base/Statistics.h"
#include "work/AdjustWork.h"

namespace vellicor {

struct PairRoundTrip {
    bool measured = false;  // false: the profile lacks the pair, or LittleCMS refused it
    std::string reason;     // why it was not measured
    double inkLimit = 0;    // the most total ink (percent) the B2A gives any Lab
    // Delta E 2000 between the first and the second Lab, over the CMYK colours within that
    // limit that were measured (their count).
    Statistics deltaE;
};
using ProfileRoundTrips = std::array<PairRoundTrip, kTableCount>;

// The round trip of A2B0/B2A0 (perceptual), A2B1/B2A1 (relative colorimetric) and A2B2/B2A2
// (saturation) of the profile in `bytes`, over a CMYK grid of `steps` per ink (at least 2)
// within the profile's own total ink limit, or within the limits `limitsOf` found (so that an
// adjusted profile is measured over the same colours as its original).
ProfileRoundTrips MeasureRoundTrips(std::span<const uint8_t> bytes, int steps = 9,
                                    const ProfileRoundTrips* limitsOf = nullptr);

}  // namespace vellicor
