#pragma once
// The question the spot-colour correction asks in the middle of its run when a spot's
// second-pass change is strong: the window answers with its warning dialog, the command line
// with its policy, tests with a scripted answer.

#include <array>
#include <cstdint>

#include "colour/ColourConversions.h"

namespace vellicor {

struct StrongSpotQuestion {
    int32_t spotNumber = 0;         // 1-based, in the order of the compacted spot entries
    std::array<int32_t, 4> cmyk{};  // C, M, Y, K in percent
    Rgb8 patch;                     // screen colour of the spot's target
};

class StrongAdjustPrompt {
  public:
    virtual ~StrongAdjustPrompt() = default;
    // true = "Yes": decrease the adjustment of this spot.
    virtual bool AskReduceStrength(const StrongSpotQuestion& q) = 0;
};

}  // namespace vellicor
