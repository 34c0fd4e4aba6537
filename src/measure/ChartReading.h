#pragma once
// Reading a printed chart with ArgyllCMS chartread, strip by strip (or patch by patch for a
// spot instrument): the program's own prompts are passed on as they come and the keys the
// user gives are passed to it, so that a strip is read again when it asks, and the reading
// ends when it says. A cancel asks chartread to save what was read so far, never to drop it.
// The result is the .ti3 chartread writes, read as every measurement file is.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/Failure.h"
#include "measure/CgatsFile.h"

namespace vellicor {

struct ChartReadingRequest {
    std::string chartPath;      // the chart's layout, NAME.ti2
    std::string outputPath;     // where the measurements go, NAME.ti3
    bool patchByPatch = false;  // an instrument without a strip mode
    bool replace = false;       // an existing output may be replaced
    // chartread is given up on when it prints nothing and is given no key for this long.
    std::chrono::milliseconds idleTimeout = std::chrono::minutes(30);
    std::function<void(std::string_view)> onOutput;  // chartread's prompts, as they come
    // Keys the user typed since the last call (empty for none), or nothing to cancel.
    std::function<std::optional<std::string>()> pollKeys;
};

struct ChartReadingReport : Failure {
    bool cancelled = false;  // the user cancelled; what was read was saved
    CgatsData measurements;  // what chartread wrote
};

// Returns 0, or 35 with the cause in the report.
int32_t ReadChart(const ChartReadingRequest& request, ChartReadingReport* report);

}  // namespace vellicor
