#pragma once
// The one road of every adjusting command: outputs checked, the preferences and the mode's
// own settings or measurements given to the session, the profile chosen and corrected, the
// adjusted copy (and, asked for, its report) written, and what was done printed.

#include <array>

#include "cli/CommandOptions.h"
#include "cli/CommandOutput.h"

namespace vellicor::cli {

// Whether the B2A tables follow the corrected A2B tables or are carried over as they were.
extern const OptionRow kB2AOption;

// What every adjusting command takes after its mode's own options.
inline constexpr auto kAdjustingOptions =
    Joined(std::array<OptionUse, 1>{{{&kB2AOption}}}, kPreferences,
           std::array<OptionUse, 5>{{{&kOutputOption},
                                     {&kReportOption},
                                     {&kIntentOption},
                                     {&kForceOption},
                                     {&kAllowUnchangedOption}}});

// The handler of every adjusting command; the mode is the one of `o.command`.
int RunAdjustment(const Options& o, const Console& io);

}  // namespace vellicor::cli
