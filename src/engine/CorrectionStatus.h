#pragma once
// Statuses of the corrections, beside 0 for success.

#include <cstdint>

namespace vellicor {

// No usable measurement, or a parameter out of range: deltaGrid is left cleared, so the
// table is written without a correction.
inline constexpr int32_t kCorrectionRejected = 10;
// A spot whose second-pass change is strong enough to flatten the gradation around it.
inline constexpr int32_t kStrongSpot = 27;

}  // namespace vellicor
